// What the support feature adds to the application: the chat's and the tickets' backend calls and what the
// feature remembers as services in the registry, the watch for the team's replies, the count of unseen
// ticket news the shell's drawer shows, and the pages of the chat and the help centre.
#pragma once

#include "core/router/AppRouter.h"

#include <functional>

namespace kestrow {

class ServiceRegistry;

struct SupportHooks {
    // The user's switch for notifications, which the settings feature keeps.
    std::function<bool()> notificationsOn;
};

// Needs the core ApiClient, SecureStorage and DesktopNotifications registered first, and PushNotifications
// before the chat opens.
void registerSupport(ServiceRegistry& registry, SupportHooks hooks);

QList<RouteDefinition> supportRoutes(ServiceRegistry& registry);

} // namespace kestrow
