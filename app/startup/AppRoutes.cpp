#include "startup/AppRoutes.h"

#include "features/auth/AuthFeature.h"
#include "features/settings/SettingsFeature.h"
#include "features/support/SupportFeature.h"
#include "features/tools/ToolsFeature.h"
#include "features/vpn/VpnFeature.h"

namespace kestrow {

QList<RouteDefinition> appRoutes(ServiceRegistry& registry) {
    QList<RouteDefinition> routes =
        authRoutes(registry, {.checkActiveConnection = activeConnectionCheck(registry)});
    routes.append(vpnRoutes(registry));
    // The home screen reminds an unverified user to verify the address; it knows nothing of accounts.
    for (RouteDefinition& route : routes) {
        if (route.path == QStringLiteral("/home"))
            route.additions.append(verificationReminder(registry));
    }
    routes.append(settingsRoutes(registry));
    routes.append(supportRoutes(registry));
    routes.append(toolsRoutes(registry));
    return routes;
}

} // namespace kestrow
