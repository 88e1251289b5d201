#include "startup/AppRoutes.h"

#include "features/auth/AuthFeature.h"
#include "features/settings/SettingsFeature.h"
#include "features/vpn/VpnFeature.h"

namespace kestrow {

QList<RouteDefinition> appRoutes(ServiceRegistry& registry) {
    QList<RouteDefinition> routes =
        authRoutes(registry, {.checkActiveConnection = activeConnectionCheck(registry)});
    routes.append(vpnRoutes(registry));
    routes.append(settingsRoutes(registry));
    return routes;
}

} // namespace kestrow
