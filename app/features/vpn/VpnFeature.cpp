/*
 * Wires the tunnel feature into the application: tells the registry how to build its services and
 * pairs three routes with a QML page and the view model behind it. Services are built at their
 * first lookup, and the server list anew at each one. The pages, the remote control and the
 * start-up check share a single ConnectionBloc: commands go into it, and its stateChanged signal
 * feeds the home and privacy pages and the status line. Callbacks that look something up capture
 * the registry by reference, so it must outlive them.
 */
#include "features/vpn/VpnFeature.h"

#include "channel/BinaryMessenger.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/network/ApiClient.h"
#include "core/router/Navigator.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/widgets/ProtectionStatus.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"
#include "features/vpn/infrastructure/ConnectionRepositoryImpl.h"
#include "features/vpn/infrastructure/ConnectivityWatch.h"
#include "features/vpn/infrastructure/VpnMethodChannel.h"
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"
#include "features/vpn/infrastructure/VpnRepositoryImpl.h"
#include "features/vpn/presentation/HomeDial.h"
#include "features/vpn/presentation/HomeViewModel.h"
#include "features/vpn/presentation/LocationViewModel.h"
#include "features/vpn/presentation/PrivacyDashboardViewModel.h"
#include "features/vpn/presentation/RemoteControl.h"

namespace kestrow {

namespace {

QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Vpn/presentation/") + QLatin1String(file));
}

// Holds the store until its answer is in.
QCoro::Task<bool> hasSession(std::shared_ptr<SecureStorage> storage) {
    // The by-value parameter lives in the coroutine frame and so survives the suspension; a
    // reference would dangle once the caller's temporary pointer is gone.
    co_return co_await storage->hasSession();
}

} // namespace

// The order of these registrations among themselves does not matter, because the lookups sit
// inside the factories and run only when a service is first asked for.
void registerVpn(ServiceRegistry& registry) {
    registry.registerLazySingleton<VpnPlatformInterface>([&registry] {
        return std::make_shared<VpnMethodChannel>(*registry.get<channel::BinaryMessenger>());
    });
    registry.registerLazySingleton<VpnRemoteDataSource>(
        [&registry] { return std::make_shared<VpnRemoteDataSource>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<VpnRepository>([&registry] {
        return std::make_shared<VpnRepositoryImpl>(registry.get<VpnRemoteDataSource>(),
                                                   PreferenceStore::instance());
    });
    registry.registerLazySingleton<ConnectionRepository>([&registry] {
        return std::make_shared<ConnectionRepositoryImpl>(
            std::make_shared<ConnectionRemoteDataSource>(registry.get<ApiClient>()));
    });
    registry.registerLazySingleton<ConnectionBloc>([&registry] {
        auto connection = std::make_shared<ConnectionBloc>(
            registry.get<ConnectionRepository>(), registry.get<VpnPlatformInterface>(),
            ConnectionPreferences(PreferenceStore::instance()));
        // The root view's status line follows the one connection from its first state on.
        ProtectionStatus& status = ProtectionStatus::instance();
        // Set by hand once, because stateChanged reports changes only and would leave the status
        // line without a reading until the first one.
        status.setReading(HomeDial::readingOf(connection->state()));
        QObject::connect(
            connection.get(), &ConnectionBloc::stateChanged, &status,
            [&status](const ConnectionState& state) { status.setReading(HomeDial::readingOf(state)); });
        return connection;
    });
    registry.registerFactory<ServerListCubit>(
        [&registry] { return std::make_shared<ServerListCubit>(registry.get<VpnRepository>()); });
    registry.registerLazySingleton<ConnectivityWatch>([] { return ConnectivityWatch::start(); });
}

std::function<void()> activeConnectionCheck(ServiceRegistry& registry) {
    // The lookup waits until the returned function is called, so asking for the check builds
    // nothing yet.
    return [&registry] { registry.get<ConnectionBloc>()->activeConnectionChecked(); };
}

void startRemoteControl(ServiceRegistry& registry, QObject* owner) {
    // The pointer is not kept because owner, as the QObject parent, deletes the object; with a
    // null owner nothing here would. Services are passed as lookups, so they are fetched when a
    // command needs them, not at start.
    new RemoteControl(*registry.get<channel::BinaryMessenger>(),
                      {.connection = [&registry] { return registry.get<ConnectionBloc>(); },
                       .nodes = [&registry] { return registry.get<VpnRepository>(); },
                       .signedIn = [&registry] { return hasSession(registry.get<SecureStorage>()); }},
                      owner);
}

QList<RouteDefinition> vpnRoutes(ServiceRegistry& registry) {
    return {
        {"/home", page("HomePage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             const std::shared_ptr<ConnectionBloc> connection = registry.get<ConnectionBloc>();
             // The model starts from a snapshot of the state and follows later changes through the
             // signal connected below; without the snapshot it would know nothing until the next
             // change. Its connect passes no node and no protocol, which leaves the pinned choice
             // in force. The two callbacks hold a share of the controller.
             auto* model = new HomeViewModel(
                 {.session = registry.get<Session>(),
                  .connection = connection->state(),
                  .connect =
                      [connection] { connection->connectRequested(std::nullopt, std::nullopt, false); },
                  .disconnect = [connection] { connection->disconnectRequested(); },
                  .network = registry.get<ConnectivityWatch>()},
                 PreferenceStore::instance(), routerNavigator(registry));
             QObject::connect(connection.get(), &ConnectionBloc::stateChanged, model,
                              &HomeViewModel::showConnection);
             return model;
         }},
        {"/locations", page("LocationPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // A list of its own for every visit, already loading when the page first draws.
             const std::shared_ptr<ServerListCubit> servers = registry.get<ServerListCubit>();
             launch(servers->load());
             const std::shared_ptr<ConnectionBloc> connection = registry.get<ConnectionBloc>();
             return new LocationViewModel(
                 servers,
                 [connection](std::optional<QString> nodeId, std::optional<QString> protocol,
                              bool autoChoose) {
                     // The arguments go on unchanged; onConnect decides between them, and there
                     // autoChoose wins over a node id.
                     connection->connectRequested(std::move(nodeId), std::move(protocol), autoChoose);
                 },
                 routerNavigator(registry));
         }},
        {"/privacy", page("PrivacyDashboardPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // This page only reads the connection, so its model gets the state and the signal but
             // no commands.
             const std::shared_ptr<ConnectionBloc> connection = registry.get<ConnectionBloc>();
             auto* model = new PrivacyDashboardViewModel(connection->state(), PreferenceStore::instance(),
                                                         routerNavigator(registry));
             QObject::connect(connection.get(), &ConnectionBloc::stateChanged, model,
                              &PrivacyDashboardViewModel::showConnection);
             return model;
         }},
    };
}

} // namespace kestrow
