#include "features/settings/SettingsFeature.h"

#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/router/Navigator.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/api/AuthRepository.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/settings/presentation/SettingsViewModel.h"
#include "features/vpn/api/VpnPlatformInterface.h"

namespace kestrow {

namespace {

QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Settings/presentation/") + QLatin1String(file));
}

} // namespace

void registerSettings(ServiceRegistry& registry) {
    registry.registerLazySingleton<SettingsRemoteDataSource>([&registry] {
        return std::make_shared<SettingsRemoteDataSource>(
            registry.get<ApiClient>(), registry.get<VpnPlatformInterface>(), PreferenceStore::instance());
    });
    registry.registerLazySingleton<SettingsRepository>([&registry] {
        return std::make_shared<SettingsRepositoryImpl>(registry.get<SettingsRemoteDataSource>(),
                                                        PreferenceStore::instance());
    });
    registry.registerFactory<SettingsCubit>([&registry] {
        return std::make_shared<SettingsCubit>(registry.get<SettingsRepository>(),
                                               registry.get<AuthRepository>(), registry.get<ThemeCubit>());
    });
}

QList<RouteDefinition> settingsRoutes(ServiceRegistry& registry) {
    return {
        {"/settings", page("SettingsPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             const std::shared_ptr<SettingsCubit> cubit = registry.get<SettingsCubit>();
             auto* model = new SettingsViewModel(cubit, routerNavigator(registry));
             cubit->load();
             return model;
         }},
    };
}

} // namespace kestrow
