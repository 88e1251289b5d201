// The process-wide service registry through which every part of App reaches its collaborators.
//
// Three kinds of entry: a lazy singleton (built by its factory on the first request, the same instance
// afterwards), a factory (a new instance on every request) and an eager singleton (handed in ready-made).
// Registering a type twice, or asking for a type nobody registered, is a programming error and throws
// RegistryError. Used on the GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace kestrow {

class RegistryError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ServiceRegistry {
public:
    template <typename T>
    using Factory = std::function<std::shared_ptr<T>()>;

    template <typename T>
    void registerLazySingleton(Factory<T> factory) {
        add<T>(Entry{Kind::LazySingleton, erase(std::move(factory)), nullptr});
    }

    template <typename T>
    void registerFactory(Factory<T> factory) {
        add<T>(Entry{Kind::Factory, erase(std::move(factory)), nullptr});
    }

    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance) {
        add<T>(Entry{Kind::EagerSingleton, {}, std::static_pointer_cast<void>(std::move(instance))});
    }

    // The instance for T according to its entry's kind. A factory-made instance belongs to the caller.
    template <typename T>
    std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(resolve(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const {
        return entries_.contains(typeid(T));
    }

    // Forgets every entry; for tests that build the registry more than once in one process.
    void reset() { entries_.clear(); }

private:
    enum class Kind { LazySingleton, Factory, EagerSingleton };
    using ErasedFactory = std::function<std::shared_ptr<void>()>;

    struct Entry {
        Kind kind;
        ErasedFactory factory;
        std::shared_ptr<void> instance;
    };

    template <typename T>
    static ErasedFactory erase(Factory<T> factory) {
        return [factory = std::move(factory)] { return std::static_pointer_cast<void>(factory()); };
    }

    template <typename T>
    void add(Entry entry) {
        add(typeid(T), std::move(entry));
    }

    void add(std::type_index type, Entry entry);
    std::shared_ptr<void> resolve(std::type_index type);

    std::unordered_map<std::type_index, Entry> entries_;
};

ServiceRegistry& serviceRegistry();

} // namespace kestrow
