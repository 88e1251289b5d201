// How a page's view model moves the application on, without holding the router itself: the route table
// hands each view model one bound to the application's router, tests one that records where it went.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace kestrow {

class ServiceRegistry;

struct Navigator {
    // Replaces the whole stack by the location.
    std::function<void(const QString& location, const QVariant& extra)> go;
    // Puts the location on top, so that going back returns.
    std::function<void(const QString& location, const QVariant& extra)> push;
    // Back to the page below; where there is none, `go` to the fallback instead.
    std::function<void(const QString& fallback)> back;
};

// Bound to the registry's router, looked up at each navigation: route tables are made before the router
// that is built from them.
Navigator routerNavigator(ServiceRegistry& registry);

} // namespace kestrow
