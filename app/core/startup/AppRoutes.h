// The application's route table: each location with its page and the view model (and controllers) the
// route gives that page.
#pragma once

#include "core/router/AppRouter.h"

namespace kestrow {

class ServiceRegistry;

QList<RouteDefinition> appRoutes(ServiceRegistry& registry);

} // namespace kestrow
