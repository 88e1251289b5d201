// Timers that never run by themselves: a test sees which were started and fires one when it means to.
#pragma once

#include "core/utils/TimerFactory.h"

#include <QList>
#include <QPointer>
#include <memory>

namespace kestrow {

struct ManualTimers {
    struct Started {
        std::chrono::milliseconds delay;
        bool periodic;
        std::function<void()> onFire;
        // Null once the owner cancelled the timer.
        QPointer<QObject> handle;
    };
    std::shared_ptr<QList<Started>> started = std::make_shared<QList<Started>>();

    TimerFactory factory() const {
        return
            [list = started](std::chrono::milliseconds delay, bool periodic, std::function<void()> onFire) {
                auto handle = std::make_unique<QObject>();
                list->append({delay, periodic, std::move(onFire), handle.get()});
                return handle;
            };
    }

    // Fires the live timer started with this delay; false when there is none.
    bool fire(std::chrono::milliseconds delay) const {
        for (const Started& timer : *started) {
            if (timer.delay == delay && timer.handle) {
                // What it runs may start timers of its own, which moves the list under this loop.
                const std::function<void()> onFire = timer.onFire;
                onFire();
                return true;
            }
        }
        return false;
    }

    // Whether a timer with this delay is running.
    bool running(std::chrono::milliseconds delay) const {
        for (const Started& timer : *started) {
            if (timer.delay == delay && timer.handle)
                return true;
        }
        return false;
    }
};

} // namespace kestrow
