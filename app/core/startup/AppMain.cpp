/*
 * Starts the application: installs the crash hooks, fills the service registry, loads the
 * configuration and feature flags, and finally shows the root QML view. The order matters, since
 * the flags are fetched with the registry's API client and the view is loaded only once they are
 * there.
 */
#include "AppMain.h"

#include "channel/BinaryMessenger.h"
#include "core/config/AppConfig.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/DiagnosticsService.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/features/FeatureFlags.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/tv/TvDetection.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"
#include "features/vpn/infrastructure/VpnRepositoryImpl.h"
#include "features/vpn/platform/VpnMethodChannel.h"

#include <QQmlEngine>
#include <QQuickView>

namespace kestrow {

namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Kestrow/App/qml/HarbexApp.qml"));

void reportCrash(const QString& error, const QString& source, const std::optional<QString>& stack) {
    DiagnosticsService::reportBackend(error, source, stack);
}

} // namespace

// The factories fetch what they need from the registry when they run, so each type they ask for
// must be registered by then. They hold the registry by reference.
void configureDependencies(channel::BinaryMessenger& messenger) {
    ServiceRegistry& registry = serviceRegistry();
    // Runner owns the messenger for the life of the process.
    registry.registerSingleton<channel::BinaryMessenger>(
        std::shared_ptr<channel::BinaryMessenger>(&messenger, [](channel::BinaryMessenger*) {}));
    registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
    registry.registerLazySingleton<ApiClient>(
        [&registry] { return std::make_shared<ApiClient>(registry.get<SecureStorage>()); });
    registry.registerLazySingleton<VpnPlatformInterface>([&registry] {
        return std::make_shared<VpnMethodChannel>(*registry.get<channel::BinaryMessenger>());
    });
    registry.registerLazySingleton<VpnRemoteDataSource>(
        [&registry] { return std::make_shared<VpnRemoteDataSource>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<VpnRepository>([&registry] {
        return std::make_shared<VpnRepositoryImpl>(registry.get<VpnRemoteDataSource>(),
                                                   PreferenceStore::instance());
    });
    registry.registerLazySingleton<ConnectionBloc>([&registry] {
        return std::make_shared<ConnectionBloc>(
            registry.get<ApiClient>(), registry.get<VpnPlatformInterface>(), PreferenceStore::instance());
    });
    // A factory, unlike the registrations above: each screen can have its own list state, while
    // the repository behind it is shared.
    registry.registerFactory<ServerListCubit>(
        [&registry] { return std::make_shared<ServerListCubit>(registry.get<VpnRepository>()); });
}

// The coroutine uses both references after it has been suspended, so the messenger and the view
// must outlive it.
QCoro::Task<> appMain(channel::BinaryMessenger& messenger, QQuickView& view) {
    // Has to come before setSource, so that the root view's imports are found among the resources.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));

    // A desktop has no system-feature list to ask, so the television flag stays false.
    detectTV([] { return std::optional<QStringList>(); });

    // The hooks come before the dependencies and the first QML, so that failures in those steps
    // can be reported too.
    ErrorHooks::installFrameworkHook(view.engine(), reportCrash);
    ErrorHooks::installPlatformHook(reportCrash);

    configureDependencies(messenger);
    AppConfig::initialize();
    // The window has no content until this wait ends.
    co_await FeatureFlags::load(PreferenceStore::instance(), serviceRegistry().get<ApiClient>()->client());

    view.setTitle(QStringLiteral("Kestrow VPN"));
    view.setSource(kRootView);
}

} // namespace kestrow
