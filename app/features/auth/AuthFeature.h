// What the accounts feature adds to the application: its services in the registry (among them the
// Session everyone else sees), the way in — splash, onboarding, sign-in, registration, consent — the
// password and e-mail screens, and the reminder to verify the address.
#pragma once

#include "core/router/AppRouter.h"

#include <functional>

namespace kestrow {

class ServiceRegistry;

// Needs the core services (ApiClient, SecureStorage, ConsentService, DeviceLock) registered first.
void registerAuth(ServiceRegistry& registry);

struct AuthRouteHooks {
    // Asks whether a tunnel is already up once the user is known to be signed in; start-up supplies it
    // from the VPN feature, which accounts know nothing of.
    std::function<void()> checkActiveConnection;
};

QList<RouteDefinition> authRoutes(ServiceRegistry& registry, AuthRouteHooks hooks);

// The reminder to verify the address, for the page that shows the signed-in user: it follows the session
// that page offers as its view model's "session" property. Needs DesktopNotifications registered.
PageAddition verificationReminder(ServiceRegistry& registry);

} // namespace kestrow
