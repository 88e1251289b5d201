/*
 * Builds a factory whose timers are QTimer objects, already running when handed to the caller.
 */
#include "core/utils/TimerFactory.h"

#include <QTimer>

namespace kestrow {

TimerFactory realTimers() {
    return [](std::chrono::milliseconds delay, bool periodic,
              std::function<void()> onFire) -> std::unique_ptr<QObject> {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(!periodic);
        timer->setInterval(delay);
        // The timer is also the context object, so destroying it drops the callback.
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onFire));
        timer->start();
        return timer;
    };
}

} // namespace kestrow
