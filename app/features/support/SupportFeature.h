// What the support feature adds to the application: the support chat's backend calls as a service in the
// registry.
#pragma once

namespace kestrow {

class ServiceRegistry;

// Needs the core ApiClient registered first.
void registerSupport(ServiceRegistry& registry);

} // namespace kestrow
