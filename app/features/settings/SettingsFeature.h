// What the settings feature adds to the application: the local preferences and the account actions of
// the settings area as services in the registry.
#pragma once

#include "core/router/AppRouter.h"

namespace kestrow {

class ServiceRegistry;

// Needs the core services (ApiClient, ThemeCubit), the accounts' AuthRepository and the VPN host's
// VpnPlatformInterface registered first.
void registerSettings(ServiceRegistry& registry);

QList<RouteDefinition> settingsRoutes(ServiceRegistry& registry);

} // namespace kestrow
