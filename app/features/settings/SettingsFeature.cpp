/*
 * Wires the settings feature into the application: registerSettings() tells the registry how to
 * build its data source, repository and cubit, and settingsRoutes() pairs each path with a QML
 * page and a function that builds its view model. The models draw on those registrations, so they
 * must be in place before a route is opened. The lambdas in both hold the registry by reference,
 * so it has to outlive them. Pages share one repository, while the cubit is registered with a
 * factory that makes a new one per call.
 */
#include "features/settings/SettingsFeature.h"

#include "core/consent/ConsentService.h"
#include "core/devicelock/BiometricAuth.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/network/ApiClient.h"
#include "core/router/Navigator.h"
#include "core/router/RouteEntry.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/api/AuthRepository.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/settings/presentation/ChangePasswordViewModel.h"
#include "features/settings/presentation/DevicesViewModel.h"
#include "features/settings/presentation/ExportViewModel.h"
#include "features/settings/presentation/ProfileViewModel.h"
#include "features/settings/presentation/SessionsViewModel.h"
#include "features/settings/presentation/SettingsViewModel.h"
#include "features/settings/presentation/SplitTunnelViewModel.h"
#include "features/vpn/api/VpnPlatformInterface.h"

namespace kestrow {

namespace {

// The name is appended to the module's resource folder: "ExportPage.qml" becomes
// qrc:/qt/qml/Kestrow/Settings/presentation/ExportPage.qml. A page that is moved or renamed must
// be changed here too.
QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Settings/presentation/") + QLatin1String(file));
}

// The profile editor edits the user of the session it was pushed with (the drawer's), so that a save
// shows the new names there too; pushed without one, it asks a session of its own.
QObject* profileEditor(ServiceRegistry& registry, const RouteEntry& entry) {
    auto account = registry.get<AuthRepository>();
    // With nothing passed along, value() gives a null pointer and the cast keeps it null, so the
    // code falls through to a session of its own. A given session is handed on as a plain pointer;
    // nothing here keeps it alive.
    if (auto* given = qobject_cast<Session*>(entry.extra().value<QObject*>()))
        return new ProfileViewModel(std::move(account), given, routerNavigator(registry));
    std::shared_ptr<Session> own = registry.get<Session>();
    // Launched without waiting, so the page can open before the session's answer is in.
    launch(own->checkAgain());
    // The session goes in twice: as the plain pointer the model also takes in the other case, and
    // as the shared pointer that holds on to it, since the local one ends with this function.
    return new ProfileViewModel(std::move(account), own.get(), routerNavigator(registry), own);
}

// Builds the tiles that work beside the cubit, each with just the services it needs. The braces
// fill OwnTiles by position, so their order must follow its declaration. The tiles get no parent
// here; they are passed straight to the SettingsViewModel's constructor.
SettingsViewModel::OwnTiles ownTiles(ServiceRegistry& registry) {
    PreferenceStore& preferences = PreferenceStore::instance();
    return {new AutoConnectTriggers(preferences, registry.get<VpnPlatformInterface>()),
            new MultiHopTile(preferences, registry.get<SettingsRepository>()),
            new BiometricTile(registry.get<BiometricAuth>()),
            new DiagnosticsTile(registry.get<ConsentService>())};
}

} // namespace

void registerSettings(ServiceRegistry& registry) {
    // The lambda looks up its dependencies when it runs, not when it is registered, so the order
    // of registrations does not matter as long as all are made before the first use.
    registry.registerLazySingleton<SettingsRemoteDataSource>([&registry] {
        return std::make_shared<SettingsRemoteDataSource>(
            registry.get<ApiClient>(), registry.get<VpnPlatformInterface>(), PreferenceStore::instance());
    });
    registry.registerLazySingleton<SettingsRepository>([&registry] {
        return std::make_shared<SettingsRepositoryImpl>(registry.get<SettingsRemoteDataSource>(),
                                                        PreferenceStore::instance());
    });
    // A factory and not a singleton: the settings, password, devices and sessions pages each ask
    // for a cubit and do not share its state, only the repository beneath it.
    registry.registerFactory<SettingsCubit>([&registry] {
        return std::make_shared<SettingsCubit>(registry.get<SettingsRepository>(),
                                               registry.get<AuthRepository>(), registry.get<ThemeCubit>());
    });
}

// Each builder returns a newly made model as a plain pointer and keeps no hold on it, so whoever
// calls the builder has to take charge of it.
QList<RouteDefinition> settingsRoutes(ServiceRegistry& registry) {
    return {
        {"/settings", page("SettingsPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             const std::shared_ptr<SettingsCubit> cubit = registry.get<SettingsCubit>();
             auto* model = new SettingsViewModel(cubit, routerNavigator(registry), ownTiles(registry));
             // Loading starts after the model is built around the cubit, so the model is there for
             // the first change.
             cubit->load();
             return model;
         }},
        {"/change-password", page("ChangePasswordPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new ChangePasswordViewModel(registry.get<SettingsCubit>(), routerNavigator(registry));
         }},
        {"/settings/devices", page("DevicesPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             auto cubit = registry.get<SettingsCubit>();
             auto* viewModel = new DevicesViewModel(cubit, routerNavigator(registry));
             // The list is fetched in the background: the builder returns at once and the page
             // opens before the devices have to be there.
             launch(cubit->loadDevices());
             return viewModel;
         }},
        {"/settings/sessions", page("SessionsPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             auto cubit = registry.get<SettingsCubit>();
             auto* viewModel = new SessionsViewModel(cubit, routerNavigator(registry));
             launch(cubit->loadSessions());
             return viewModel;
         }},
        {"/settings/profile", page("ProfilePage.qml"),
         [&registry](RouteEntry& entry) { return profileEditor(registry, entry); }},
        {"/settings/split-tunnel", page("SplitTunnelPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // Takes no cubit: split tunnelling works from the local preferences and the VPN
             // platform directly.
             return new SplitTunnelViewModel(PreferenceStore::instance(),
                                             registry.get<VpnPlatformInterface>(), routerNavigator(registry));
         }},
        {"/settings/export", page("ExportPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // Goes to the shared repository without a cubit, and nothing is loaded when the page
             // opens from here.
             return new ExportViewModel(registry.get<SettingsRepository>(), routerNavigator(registry));
         }},
    };
}

} // namespace kestrow
