#include "features/auth/AuthFeature.h"

#include "core/consent/ConsentService.h"
#include "core/devicelock/DeviceLock.h"
#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/router/Navigator.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"
#include "features/auth/presentation/ConsentViewModel.h"
#include "features/auth/presentation/OnboardingViewModel.h"
#include "features/auth/presentation/RegisterViewModel.h"
#include "features/auth/presentation/SignInViewModel.h"
#include "features/auth/presentation/SplashViewModel.h"

namespace kestrow {

namespace {

QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Auth/presentation/") + QLatin1String(file));
}

} // namespace

void registerAuth(ServiceRegistry& registry) {
    registry.registerLazySingleton<AuthRemoteDataSource>(
        [&registry] { return std::make_shared<AuthRemoteDataSource>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<AuthRepository>([&registry] {
        return std::make_shared<AuthRepositoryImpl>(
            registry.get<AuthRemoteDataSource>(), registry.get<SecureStorage>(), PreferenceStore::instance());
    });
    registry.registerFactory<AuthBloc>(
        [&registry] { return std::make_shared<AuthBloc>(registry.get<AuthRepository>()); });
    registry.registerFactory<Session>([&registry] { return registry.get<AuthBloc>(); });
}

QList<RouteDefinition> authRoutes(ServiceRegistry& registry, AuthRouteHooks hooks) {
    return {
        {"/", page("SplashPage.qml"),
         [&registry, hooks](RouteEntry&) -> QObject* {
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
             return new SignInViewModel(registry.get<AuthBloc>(), PreferenceStore::instance(),
                                        routerNavigator(registry), hooks.checkActiveConnection);
         }},
        {"/register", page("RegisterPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new RegisterViewModel(registry.get<AuthBloc>(), registry.get<ConsentService>(),
                                          routerNavigator(registry));
         }},
        {"/verify-email", page("VerifyEmailPage.qml"), {}},
        {"/consent", page("ConsentPage.qml"),
         [&registry, hooks](RouteEntry&) -> QObject* {
             return new ConsentViewModel(registry.get<ConsentService>(), routerNavigator(registry),
                                         hooks.checkActiveConnection);
         }},
    };
}

} // namespace kestrow
