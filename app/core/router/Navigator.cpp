/*
 * Makes a Navigator whose functions look the router up in the registry on each call and pass the
 * call on. The registry is captured by reference, so it must outlive the Navigator and its copies.
 */
#include "core/router/Navigator.h"

#include "core/di/ServiceRegistry.h"
#include "core/router/AppRouter.h"

namespace kestrow {

Navigator routerNavigator(ServiceRegistry& registry) {
    return Navigator{
        .go = [&registry](const QString& location,
                          const QVariant& extra) { registry.get<AppRouter>()->go(location, extra); },
        .push = [&registry](const QString& location,
                            const QVariant& extra) { registry.get<AppRouter>()->push(location, extra); },
        .back =
            [&registry](const QString& fallback) {
                const std::shared_ptr<AppRouter> router = registry.get<AppRouter>();
                // With a single page on the stack pop would do nothing, so the fallback replaces
                // that page instead.
                if (router->canPop())
                    router->pop();
                else
                    router->go(fallback);
            },
        .pushForResult = [&registry](const QString& location, const QVariant& extra)
            -> QCoro::Task<QVariant> { return registry.get<AppRouter>()->pushForResult(location, extra); },
        .close = [&registry](const QVariant& result) { registry.get<AppRouter>()->pop(result); },
    };
}

} // namespace kestrow
