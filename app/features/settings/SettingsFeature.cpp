#include "features/settings/SettingsFeature.h"

#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/api/AuthRepository.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/vpn/api/VpnPlatformInterface.h"

namespace kestrow {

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
    Q_UNUSED(registry);
    return {};
}

} // namespace kestrow
