/*
 * Wires the support feature together: factories for its services go into the registry, and two
 * routes pair a QML page with the view model behind it. Registration creates no service; each
 * factory pulls what it depends on from the registry when it runs, so the chat service and the
 * activity record reach both the reply watch and the chat page through the same registry entries.
 * The hooks carry in the one setting that this feature does not keep itself.
 */
#include "features/support/SupportFeature.h"

#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/notifications/DesktopNotifications.h"
#include "core/notifications/PushNotifications.h"
#include "core/router/Navigator.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/support/application/ReplyWatch.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/application/UnseenTicketNews.h"
#include "features/support/infrastructure/SupportChatService.h"
#include "features/support/infrastructure/SupportTicketService.h"
#include "features/support/presentation/HelpViewModel.h"
#include "features/support/presentation/SupportChatViewModel.h"

namespace kestrow {

namespace {

// Names the single notification slot that replies share; it is turned into an id where the
// notification is shown.
const QString kReplyNotification = QStringLiteral("support_reply");

// Takes the bare file name: "HelpPage.qml" becomes
// "qrc:/qt/qml/Kestrow/Support/presentation/HelpPage.qml". The prefix has to match the path under
// which the QML module's files are built in.
QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Support/presentation/") + QLatin1String(file));
}

} // namespace

// The factories hold the registry by reference and run later than this call, so the registry must
// outlive them. The order of registrations within this function does not matter for the same
// reason.
void registerSupport(ServiceRegistry& registry, SupportHooks hooks) {
    registry.registerLazySingleton<SupportChatService>(
        [&registry] { return std::make_shared<SupportChatService>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<SupportTicketService>(
        [&registry] { return std::make_shared<SupportTicketService>(registry.get<ApiClient>()); });
    // Registered under the interface, so whoever shows the count need not know about tickets or
    // how they are fetched.
    registry.registerLazySingleton<SupportNews>([&registry] {
        return std::make_shared<UnseenTicketNews>(registry.get<SupportTicketService>(),
                                                  PreferenceStore::instance());
    });
    registry.registerLazySingleton<SupportActivity>(
        [] { return std::make_shared<SupportActivity>(PreferenceStore::instance()); });
    // The hooks are captured by value because the parameter is gone by the time this factory runs.
    registry.registerLazySingleton<ReplyWatch>([&registry, hooks] {
        const std::shared_ptr<SecureStorage> storage = registry.get<SecureStorage>();
        const std::shared_ptr<DesktopNotifications> notifications = registry.get<DesktopNotifications>();
        // nowMs is left out on purpose of the default: the watch then uses the system clock.
        return std::make_shared<ReplyWatch>(ReplyWatch::Services{
            .chat = registry.get<SupportChatService>(),
            .activity = registry.get<SupportActivity>(),
            // One at a time: a newer reply takes the place of the one still on screen.
            .notify =
                [notifications](const QString& title, const QString& body, const QString& payload) {
                    notifications->show(DesktopNotifications::idFor(kReplyNotification), title, body,
                                        payload);
                },
            .notificationsOn = hooks.notificationsOn,
            .signedIn = [storage] { return storage->hasSession(); },
        });
    });
}

QList<RouteDefinition> supportRoutes(ServiceRegistry& registry) {
    return {
        {"/help", page("HelpPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new HelpViewModel(registry.get<SupportTicketService>(), PreferenceStore::instance(),
                                      routerNavigator(registry));
         }},
        {"/support", page("SupportChatPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             // The push side is handed over as a plain pointer, which does not keep it alive; the
             // chat and activity are shared pointers and do.
             return new SupportChatViewModel({.chat = registry.get<SupportChatService>(),
                                              .activity = registry.get<SupportActivity>(),
                                              .push = registry.get<PushNotifications>().get()},
                                             routerNavigator(registry));
         }},
    };
}

} // namespace kestrow
