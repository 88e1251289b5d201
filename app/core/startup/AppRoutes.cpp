/*
 * Ties each location to its QML page and, except for the e-mail verification page, to a factory
 * that builds the page's view model. The factories take their services from the registry when they
 * run, not when the table is built, so building the table creates no service. View models never
 * see the router: they get a Navigator whose functions look it up on each call. The table and
 * these functions hold the registry by reference, so it must outlive them all.
 */
#include "core/startup/AppRoutes.h"

#include "core/auth/DeviceLock.h"
#include "core/consent/ConsentService.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/PreferenceStore.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/presentation/ConsentViewModel.h"
#include "features/auth/presentation/OnboardingViewModel.h"
#include "features/auth/presentation/RegisterViewModel.h"
#include "features/auth/presentation/SignInViewModel.h"
#include "features/auth/presentation/SplashViewModel.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/platform/ConnectivityWatch.h"
#include "features/vpn/presentation/HomeViewModel.h"
#include "features/vpn/presentation/LocationViewModel.h"

namespace kestrow {

namespace {

// Turns a path below the module's qml folder into a resource URL: "auth/SplashPage.qml" becomes
// "qrc:/qt/qml/Kestrow/App/qml/auth/SplashPage.qml". The path is read as Latin-1 and must match
// the resource name exactly.
QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/App/qml/") + QLatin1String(file));
}

// The router is registered after the table it is built from, so pages reach it when they navigate.
Navigator navigatorOf(ServiceRegistry& registry) {
    // Designated initializers must follow the order in which Navigator declares its members.
    return Navigator{
        .go = [&registry](const QString& location,
                          const QVariant& extra) { registry.get<AppRouter>()->go(location, extra); },
        .push = [&registry](const QString& location,
                            const QVariant& extra) { registry.get<AppRouter>()->push(location, extra); },
        .back =
            [&registry](const QString& fallback) {
                // One lookup serves both the question and the move, and the local pointer keeps
                // the router alive until the navigation call returns.
                const std::shared_ptr<AppRouter> router = registry.get<AppRouter>();
                // With nothing to pop, as when the page was reached by go and not push, the
                // fallback location opens, so going back still leads somewhere.
                if (router->canPop())
                    router->pop();
                else
                    router->go(fallback);
            },
    };
}

// The shared connection controller is built only when a page first needs it.
std::function<void()> activeConnectionCheck(ServiceRegistry& registry) {
    // Only the registry is captured here. Capturing the controller itself would build it as soon
    // as a view model receives this function.
    return [&registry] { registry.get<ConnectionBloc>()->activeConnectionChecked(); };
}

} // namespace

// Each factory returns a newly allocated view model and keeps no pointer to it, so whoever runs
// the factory decides how long it lives.
QList<RouteDefinition> appRoutes(ServiceRegistry& registry) {
    return {
        {"/", page("auth/SplashPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // The splash, sign-in and consent models get the connection check as a function, so
             // opening those pages does not by itself request the connection controller.
             return new SplashViewModel({.bloc = registry.get<AuthBloc>(),
                                         .lock = registry.get<DeviceLock>(),
                                         .consent = registry.get<ConsentService>(),
                                         .checkActiveConnection = activeConnectionCheck(registry)},
                                        PreferenceStore::instance(), navigatorOf(registry));
         }},
        {"/onboarding", page("auth/OnboardingPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new OnboardingViewModel(PreferenceStore::instance(), navigatorOf(registry));
         }},
        {"/login", page("auth/LoginPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new SignInViewModel(registry.get<AuthBloc>(), PreferenceStore::instance(),
                                        navigatorOf(registry), activeConnectionCheck(registry));
         }},
        {"/register", page("auth/RegisterPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new RegisterViewModel(registry.get<AuthBloc>(), registry.get<ConsentService>(),
                                          navigatorOf(registry));
         }},
        {"/verify-email", page("auth/VerifyEmailPage.qml"), {}},
        {"/consent", page("auth/ConsentPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new ConsentViewModel(registry.get<ConsentService>(), navigatorOf(registry),
                                         activeConnectionCheck(registry));
         }},
        {"/home", page("vpn/HomePage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // This page shows the connection, so the controller is fetched at once. The functions
             // below hold it by shared pointer and keep it alive for as long as they exist.
             const std::shared_ptr<ConnectionBloc> connection = registry.get<ConnectionBloc>();
             // The model starts from the controller's current state, because the signal connected
             // below reports later changes only.
             auto* model = new HomeViewModel(
                 {.auth = registry.get<AuthBloc>(),
                  .connection = connection->state(),
                  .connect =
                      [connection] { connection->connectRequested(std::nullopt, std::nullopt, false); },
                  .disconnect = [connection] { connection->disconnectRequested(); },
                  .network = registry.get<ConnectivityWatch>()},
                 PreferenceStore::instance(), navigatorOf(registry));
             // The model is the receiver, so Qt drops the connection when the model is destroyed
             // and the longer-lived controller never calls into a dead page.
             QObject::connect(connection.get(), &ConnectionBloc::stateChanged, model,
                              &HomeViewModel::showConnection);
             return model;
         }},
        {"/locations", page("vpn/LocationPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // A list of its own for every visit, already loading when the page first draws.
             const std::shared_ptr<ServerListCubit> servers = registry.get<ServerListCubit>();
             // The factory is an ordinary function and cannot await the load, so the task is
             // handed to launch.
             launch(servers->load());
             const std::shared_ptr<ConnectionBloc> connection = registry.get<ConnectionBloc>();
             return new LocationViewModel(
                 servers,
                 [connection](std::optional<QString> nodeId, std::optional<QString> protocol,
                              bool autoChoose) {
                     // Unlike the home page, which passes no node or protocol, this forwards the
                     // user's choice. The arguments arrive by value and are moved on.
                     connection->connectRequested(std::move(nodeId), std::move(protocol), autoChoose);
                 },
                 navigatorOf(registry));
         }},
    };
}

} // namespace kestrow
