/*
 * Stores type-erased entries keyed by type and turns each request into an instance according to
 * the entry's kind. The templates in the header erase the type on the way in and cast it back on
 * the way out.
 */
#include "ServiceRegistry.h"

namespace kestrow {

namespace {

std::string typeName(std::type_index type) {
    return type.name();
}

} // namespace

void ServiceRegistry::add(std::type_index type, Entry entry) {
    if (entries_.contains(type))
        throw RegistryError("type registered twice: " + typeName(type));
    entries_.emplace(type, std::move(entry));
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index type) {
    const auto it = entries_.find(type);
    if (it == entries_.end())
        throw RegistryError("type not registered: " + typeName(type));
    // The reference stays valid even if the factory registers further types, since unordered_map
    // does not move its elements on a rehash.
    Entry& entry = it->second;
    switch (entry.kind) {
    case Kind::Factory:
        return entry.factory();
    case Kind::LazySingleton:
        // If the factory throws, instance stays empty and the next request tries again.
        if (!entry.instance)
            entry.instance = entry.factory();
        return entry.instance;
    case Kind::EagerSingleton:
        return entry.instance;
    }
    return nullptr;
}

ServiceRegistry& serviceRegistry() {
    static ServiceRegistry registry;
    return registry;
}

} // namespace kestrow
