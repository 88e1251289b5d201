/*
 * Wires sign-in and account handling into the program: registerAuth() tells the registry how to
 * build the services, authRoutes() ties paths to QML pages and builders for their view models, and
 * verificationReminder() describes a banner added to a page. The closures set up here hold the
 * registry by reference and resolve services when they run, not when they are created. The
 * registry must therefore outlive them, and what a closure asks for must be registered before it
 * runs.
 */
#include "features/auth/AuthFeature.h"

#include "core/consent/ConsentService.h"
#include "core/devicelock/DeviceLock.h"
#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/notifications/DesktopNotifications.h"
#include "core/notifications/PushNotifications.h"
#include "core/router/Navigator.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/application/SocialAuthService.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"
#include "features/auth/presentation/ConsentViewModel.h"
#include "features/auth/presentation/EmailVerificationReminder.h"
#include "features/auth/presentation/OnboardingViewModel.h"
#include "features/auth/presentation/PasswordResetViewModel.h"
#include "features/auth/presentation/RegisterViewModel.h"
#include "features/auth/presentation/SetPasswordViewModel.h"
#include "features/auth/presentation/SignInViewModel.h"
#include "features/auth/presentation/SplashViewModel.h"
#include "features/auth/presentation/VerifyEmailViewModel.h"

namespace kestrow {

namespace {

QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Auth/presentation/") + QLatin1String(file));
}

// Registration hands over just the address; the reminder the address and whether it mailed a new code.
VerifyEmailViewModel* verifyEmailModel(ServiceRegistry& registry, const QVariant& extra) {
    // A plain text converts to an empty map, so the type decides and not the content: a text is
    // the address itself with no code sent, a map without "codeSent" also counts as not sent, and
    // no extra at all gives an empty address.
    const QVariantMap given = extra.toMap();
    const bool isMap = extra.typeId() == QMetaType::QVariantMap;
    return new VerifyEmailViewModel(registry.get<AccountCodes>(), routerNavigator(registry),
                                    isMap ? given.value(QStringLiteral("email")).toString()
                                          : extra.toString(),
                                    isMap && given.value(QStringLiteral("codeSent")).toBool());
}

} // namespace

void registerAuth(ServiceRegistry& registry) {
    registry.registerLazySingleton<AuthRemoteDataSource>(
        [&registry] { return std::make_shared<AuthRemoteDataSource>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<AuthRepository>([&registry] {
        return std::make_shared<AuthRepositoryImpl>(
            registry.get<AuthRemoteDataSource>(), registry.get<SecureStorage>(), PreferenceStore::instance());
    });
    // Serves the data source under its AccountCodes type. The spelled-out return type makes the
    // lambda itself convert the pointer.
    registry.registerLazySingleton<AccountCodes>(
        [&registry]() -> std::shared_ptr<AccountCodes> { return registry.get<AuthRemoteDataSource>(); });
    registry.registerLazySingleton<SocialAuthService>([&registry] {
        // Read when the service is built, not at registration, so the configuration must be in
        // place by then.
        const AppConfig& config = AppConfig::instance();
        return std::make_shared<SocialAuthService>(
            registry.get<AuthRepository>(),
            SocialAuthService::Options{.google = config.google,
                                       .apple = config.apple,
                                       .openBrowser = &SocialAuthService::openInSystemBrowser});
    });
    registry.registerFactory<AuthBloc>(
        [&registry] { return std::make_shared<AuthBloc>(registry.get<AuthRepository>()); });
    // A Session is asked for as an AuthBloc, so it is whatever object the registration above
    // supplies.
    registry.registerFactory<Session>([&registry] { return registry.get<AuthBloc>(); });
}

// hooks is copied into the builders that need it, because the parameter is gone once the list is
// returned and the builders run later.
QList<RouteDefinition> authRoutes(ServiceRegistry& registry, AuthRouteHooks hooks) {
    return {
        {"/", page("SplashPage.qml"),
         [&registry, hooks](RouteEntry&) -> QObject* {
             // Created without a parent, like the other view models here, so the caller of the
             // builder has to take ownership.
             return new SplashViewModel({.bloc = registry.get<AuthBloc>(),
                                         .lock = registry.get<DeviceLock>(),
                                         .consent = registry.get<ConsentService>(),
                                         .checkActiveConnection = hooks.checkActiveConnection},
                                        PreferenceStore::instance(), routerNavigator(registry));
         }},
        {"/onboarding", page("OnboardingPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new OnboardingViewModel(PreferenceStore::instance(), routerNavigator(registry));
         }},
        {"/login", page("LoginPage.qml"),
         [&registry, hooks](RouteEntry&) -> QObject* {
             auto* model = new SignInViewModel(registry.get<AuthBloc>(), PreferenceStore::instance(),
                                               routerNavigator(registry), hooks.checkActiveConnection);
             // Done before the model is handed over, so the page finds social sign-in already
             // offered when it first reads the model.
             model->offerSocialSignIn(registry.get<SocialAuthService>());
             return model;
         }},
        {"/register", page("RegisterPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             auto* model = new RegisterViewModel(registry.get<AuthBloc>(), registry.get<ConsentService>(),
                                                 routerNavigator(registry));
             model->offerSocialSignIn(registry.get<SocialAuthService>());
             return model;
         }},
        {"/forgot-password", page("PasswordResetPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new PasswordResetViewModel(registry.get<AccountCodes>(), routerNavigator(registry));
         }},
        {"/verify-email", page("VerifyEmailPage.qml"),
         [&registry](RouteEntry& entry) -> QObject* { return verifyEmailModel(registry, entry.extra()); }},
        // Pushed for its result: true once a password was saved, false when skipped.
        {"/set-password", page("SetPasswordPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new SetPasswordViewModel(registry.get<AuthRepository>(), routerNavigator(registry));
         }},
        {"/consent", page("ConsentPage.qml"),
         [&registry, hooks](RouteEntry&) -> QObject* {
             return new ConsentViewModel(registry.get<ConsentService>(), routerNavigator(registry),
                                         hooks.checkActiveConnection);
         }},
    };
}

PageAddition verificationReminder(ServiceRegistry& registry) {
    return {page("EmailVerificationBanner.qml"), [&registry](RouteEntry& entry) -> QObject* {
                QObject* pageModel = entry.viewModel();
                // The session is found by property name, so the banner needs no knowledge of the
                // page's type. A page without a view model, one without a "session" property and
                // one whose property isn't an AuthBloc all end in a null session, which is passed
                // on as it is.
                auto* session = qobject_cast<AuthBloc*>(
                    pageModel ? pageModel->property("session").value<QObject*>() : nullptr);
                // Held by value in both notice callbacks, which keeps the service alive as long as
                // they are.
                const std::shared_ptr<PushNotifications> push = registry.get<PushNotifications>();
                // The show callback receives title then body but passes the body first; two texts
                // swapped by mistake would still compile.
                auto* reminder = new EmailVerificationReminder(
                    {.session = session,
                     .repository = registry.get<AuthRepository>(),
                     .notice = {
                         .show = [push](const QString& title,
                                        const QString& body) { push->showVerificationReminder(body, title); },
                         .withdraw = [push] { push->cancelVerificationReminder(); }}},
                    PreferenceStore::instance(), routerNavigator(registry));
                // The reminder is the receiver, so destroying it ends the connection; the
                // connection itself doesn't keep the notification service alive.
                QObject::connect(registry.get<DesktopNotifications>().get(), &DesktopNotifications::tapped,
                                 reminder, &EmailVerificationReminder::notificationTapped);
                return reminder;
            }};
}

} // namespace kestrow
