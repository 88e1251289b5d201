#include "startup/AppMain.h"

#include "channel/BinaryMessenger.h"
#include "core/automation/AutomationServer.h"
#include "core/config/AppConfig.h"
#include "core/consent/ConsentService.h"
#include "core/devicelock/BiometricAuth.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/DiagnosticsService.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/diagnostics/ErrorRecords.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/LocaleCubit.h"
#include "core/network/ApiClient.h"
#include "core/notifications/DesktopNotifications.h"
#include "core/notifications/PushNotifications.h"
#include "core/router/AppRouter.h"
#include "core/storage/PreferenceNotices.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ColorSchemeSetting.h"
#include "core/theme/ReduceMotionSetting.h"
#include "core/theme/TextScaleSetting.h"
#include "core/theme/ThemeCubit.h"
#include "core/tv/TvDetection.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/AuthFeature.h"
#include "features/settings/SettingsFeature.h"
#include "features/settings/api/SettingsRepository.h"
#include "features/settings/domain/SettingsKeys.h"
#include "features/support/SupportFeature.h"
#include "features/support/application/ReplyWatch.h"
#include "features/vpn/VpnFeature.h"
#include "startup/AppRoutes.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <optional>

// The QML modules are static plugins inside this library.
Q_IMPORT_QML_PLUGIN(Kestrow_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_VpnPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_SupportPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_ToolsPlugin)

namespace kestrow {

namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Kestrow/Shell/HarbexApp.qml"));

// Only once the splash has handed over to a first real screen: a page pushed before would be replaced by it.
bool openOverFirstScreen(const QString& location) {
    ServiceRegistry& registry = serviceRegistry();
    if (!registry.isRegistered<AppRouter>())
        return false;
    const std::shared_ptr<AppRouter> router = registry.get<AppRouter>();
    if (router->depth() == 0 || router->location() == QStringLiteral("/"))
        return false;
    // The page on top already: the news reaches it without a second copy of it on the stack.
    const auto pathOf = [](const QString& place) { return place.section(QLatin1Char('?'), 0, 0); };
    if (pathOf(router->location()) != pathOf(location))
        router->push(location);
    return true;
}

void reportCrash(const QString& error, const QString& source, const std::optional<QString>& stack) {
    DiagnosticsService::reportBackend(error, source, stack);
}

// Over the first screen after the splash, which stays long enough to be read; before it the window may not
// even be shown.
// The notice is worded when the first screen shows, in the language the user reads by then.
void showOverFirstScreen(std::function<std::optional<QString>()> notice) {
    AppRouter* router = serviceRegistry().get<AppRouter>().get();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(router, &AppRouter::locationChanged, router, [router, connection, notice] {
        if (router->location().isEmpty() || router->location() == QStringLiteral("/"))
            return;
        QObject::disconnect(*connection);
        if (const std::optional<QString> text = notice())
            MessageBar::instance().showError(*text);
    });
}

} // namespace

void configureDependencies(channel::BinaryMessenger& messenger) {
    ServiceRegistry& registry = serviceRegistry();
    // Runner owns the messenger for the life of the process.
    registry.registerSingleton<channel::BinaryMessenger>(
        std::shared_ptr<channel::BinaryMessenger>(&messenger, [](channel::BinaryMessenger*) {}));
    registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
    registry.registerLazySingleton<ApiClient>(
        [&registry] { return std::make_shared<ApiClient>(registry.get<SecureStorage>()); });
    registry.registerLazySingleton<ConsentService>([&registry] {
        return std::make_shared<ConsentService>(PreferenceStore::instance(), registry.get<ApiClient>());
    });
    registry.registerLazySingleton<BiometricAuth>(
        [] { return std::make_shared<BiometricAuth>(PreferenceStore::instance()); });
    registry.registerLazySingleton<DeviceLock>([&registry] { return registry.get<BiometricAuth>(); });
    registry.registerLazySingleton<ThemeCubit>(
        [] { return std::make_shared<ThemeCubit>(PreferenceStore::instance()); });
    registry.registerLazySingleton<LocaleCubit>([] {
        return std::make_shared<LocaleCubit>(PreferenceStore::instance(), LocaleCubit::systemLanguages());
    });
    registry.registerLazySingleton<ReduceMotionSetting>(
        [] { return std::make_shared<ReduceMotionSetting>(); });
    registry.registerLazySingleton<ColorSchemeSetting>([] { return std::make_shared<ColorSchemeSetting>(); });
    registry.registerLazySingleton<TextScaleSetting>([] { return std::make_shared<TextScaleSetting>(); });
    registry.registerLazySingleton<AppTheme>([&registry] {
        return std::make_shared<AppTheme>(*registry.get<ThemeCubit>(), AppTheme::desktopIsDark(), isTV(),
                                          registry.get<ReduceMotionSetting>(),
                                          registry.get<ColorSchemeSetting>(),
                                          registry.get<TextScaleSetting>());
    });
    registry.registerLazySingleton<DesktopNotifications>(
        [] { return std::make_shared<DesktopNotifications>(); });
    registerAuth(registry);
    registerVpn(registry);
    registerSettings(registry);
    registerSupport(
        registry, {.notificationsOn = [] {
            return PreferenceStore::instance().getBool(SettingsKeys::kNotifications).value_or(true);
        }});
    registry.registerSingleton<AppRouter>(
        std::make_shared<AppRouter>(registry.get<SecureStorage>(), appRoutes(registry)));
}

QCoro::Task<> appMain(channel::BinaryMessenger& messenger, QQuickView& view) {
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Off unless the client was started with the flag; started first, so tests can follow the rest of the
    // start-up. The router exists only once the dependencies are configured.
    AutomationServer::startIfRequested(view, QCoreApplication::arguments(), [] {
        return serviceRegistry().isRegistered<AppRouter>() ? serviceRegistry().get<AppRouter>()->location()
                                                           : QString();
    });

    // A desktop has no system-feature list to ask, so the television flag stays false.
    detectTV([] { return std::optional<QStringList>(); });

    ErrorHooks::installFrameworkHook(view.engine(), reportCrash);
    ErrorHooks::installPlatformHook(reportCrash);
    PreferenceNotices::showWriteFailures(PreferenceStore::instance());

    configureDependencies(messenger);
    // The services hold channels over the messenger, which the host closes after the window: they go with
    // the window, not with the process's statics, when the messenger is long gone (a quit ended in a crash).
    QObject::connect(&view, &QObject::destroyed, [] { serviceRegistry().reset(); });
    // Owned by the window, which the host closes before the pipe under the channel.
    startRemoteControl(serviceRegistry(), &view);
    showOverFirstScreen([] { return PreferenceNotices::unreadableAtStart(PreferenceStore::instance()); });
    AppConfig::initialize();
    // Before anything talks to the backend, whose failures may be worth a report.
    DiagnosticsService::configure(
        {.consent = [] { return serviceRegistry().get<ConsentService>()->crashConsent(); },
         .api = serviceRegistry().get<ApiClient>(),
         .records = std::make_shared<ErrorRecords>(ErrorRecords::defaultFilePath())});
    // The root view's types load and compile meanwhile: fetching the switches is mostly waiting for the
    // keychain and the backend. Showing the view still comes after the switches and the push set-up.
    const QQmlComponent rootViewTypes(view.engine(), kRootView, QQmlComponent::Asynchronous);
    co_await FeatureFlags::load(PreferenceStore::instance(), serviceRegistry().get<ApiClient>()->client());

    ServiceRegistry& registry = serviceRegistry();
    registry.get<ThemeCubit>()->load();
    // Before the root view, so its first frame already shows the chosen language and direction.
    registry.get<LocaleCubit>()->load();
    // The error records stay only for a user who agreed earlier.
    registry.get<ConsentService>()->applyCrashConsent();
    // Owned by the window, which the host closes before the pipe under the push channel.
    auto* push = new PushNotifications(
        messenger,
        {.local = registry.get<DesktopNotifications>(),
         .openPage = openOverFirstScreen,
         .registerDevice =
             [&registry] { return registry.get<SettingsRepository>()->registerCurrentDevice(); }},
        &view);
    registry.registerSingleton<PushNotifications>(
        std::shared_ptr<PushNotifications>(push, [](PushNotifications*) {}));
    co_await push->init();
    // A tap on one of our notifications is a wish to see the application, even while it waits in the tray.
    QObject::connect(registry.get<DesktopNotifications>().get(), &DesktopNotifications::tapped, &view,
                     [&view] {
                         view.show();
                         view.raise();
                         view.requestActivate();
                     });
    registry.get<ReplyWatch>()->start();

    view.setTitle(QStringLiteral("Kestrow VPN"));
    view.setSource(kRootView);
}

} // namespace kestrow
