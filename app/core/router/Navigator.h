// How a page's view model moves the application on, without holding the router itself: the route table
// hands each view model one bound to the application's router, tests one that records where it went.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <qcorotask.h>

namespace kestrow {

class ServiceRegistry;

struct Navigator {
    // Replaces the whole stack by the location.
    std::function<void(const QString& location, const QVariant& extra)> go;
    // Puts the location on top, so that going back returns.
    std::function<void(const QString& location, const QVariant& extra)> push;
    // Back to the page below; where there is none, `go` to the fallback instead.
    std::function<void(const QString& fallback)> back;
    // Puts the location on top and ends when that page leaves, with what it closed with.
    std::function<QCoro::Task<QVariant>(const QString& location, const QVariant& extra)> pushForResult;
    // Takes this page off with the result its pusher waits for.
    std::function<void(const QVariant& result)> close;
};

// Bound to the registry's router, looked up at each navigation: route tables are made before the router
// that is built from them.
Navigator routerNavigator(ServiceRegistry& registry);

} // namespace kestrow
