// The application's route table: every feature's locations with their pages and view models, joined in
// one place so that features need not know each other.
#pragma once

#include "core/router/AppRouter.h"

namespace kestrow {

class ServiceRegistry;

QList<RouteDefinition> appRoutes(ServiceRegistry& registry);

} // namespace kestrow
