// What the VPN feature adds to the application: the native host's client, the catalogue, the connection
// controller and the network watch in the registry, and the home, location and privacy dashboard screens.
#pragma once

#include "core/router/AppRouter.h"

#include <QObject>
#include <functional>

namespace kestrow {

class ServiceRegistry;

// Needs the core services (the messenger, ApiClient) registered first; the home screen's Session comes
// from the registry when the page opens.
void registerVpn(ServiceRegistry& registry);

QList<RouteDefinition> vpnRoutes(ServiceRegistry& registry);

// Asks the host whether a tunnel is already up and adopts it; builds the connection controller on first
// use.
std::function<void()> activeConnectionCheck(ServiceRegistry& registry);

// Answers the control channel from the connection controller, for as long as owner lives.
void startRemoteControl(ServiceRegistry& registry, QObject* owner);

} // namespace kestrow
