// What the network tools add to the application: the speed test's page.
#pragma once

#include "core/router/AppRouter.h"

namespace kestrow {

class ServiceRegistry;

// Needs AppConfig initialized: the speed test measures against the service it names.
QList<RouteDefinition> toolsRoutes(ServiceRegistry& registry);

} // namespace kestrow
