// What the support feature adds to the application: the chat's and the tickets' backend calls as services
// in the registry, the count of unseen ticket news the shell's drawer shows, and the help centre's route.
#pragma once

#include "core/router/AppRouter.h"

namespace kestrow {

class ServiceRegistry;

// Needs the core ApiClient registered first.
void registerSupport(ServiceRegistry& registry);

QList<RouteDefinition> supportRoutes(ServiceRegistry& registry);

} // namespace kestrow
