// How controllers and view models start their timers: through a factory, so that tests can fire a
// watchdog or a delayed check at once instead of waiting for it.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrow {

// Starts a timer that calls onFire after delay (every delay when periodic); destroying the returned object
// cancels it.
using TimerFactory = std::function<std::unique_ptr<QObject>(std::chrono::milliseconds delay, bool periodic,
                                                            std::function<void()> onFire)>;

// Timers on the calling thread's event loop.
TimerFactory realTimers();

} // namespace kestrow
