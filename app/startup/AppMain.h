// App's start-up: the fixed order in which the library comes up inside Runner's window.
#pragma once

#include <qcorotask.h>

class QQuickView;

namespace kestrow {

namespace channel {
class BinaryMessenger;
}

// Fills the service registry. Registering into a registry that already holds these types throws.
void configureDependencies(channel::BinaryMessenger& messenger);

// Runs every start-up step, each finished before the next, and returns once the root view is shown.
QCoro::Task<> appMain(channel::BinaryMessenger& messenger, QQuickView& view);

} // namespace kestrow
