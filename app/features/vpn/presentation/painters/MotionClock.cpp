#include "features/vpn/presentation/painters/MotionClock.h"

#include <QQuickWindow>

namespace kestrow {

MotionClock::MotionClock(QQuickWindow* window)
    : QObject(window)
    , timer_(this) {
    setObjectName(QStringLiteral("motionClock"));
    timer_.setInterval(kTickInterval);
    connect(&timer_, &QTimer::timeout, this, &MotionClock::ticked);
}

MotionClock* MotionClock::of(QQuickWindow* window) {
    if (auto* clock = window->findChild<MotionClock*>(QString(), Qt::FindDirectChildrenOnly))
        return clock;
    return new MotionClock(window);
}

void MotionClock::hold() {
    if (holders_++ == 0)
        timer_.start();
}

void MotionClock::release() {
    if (holders_ > 0 && --holders_ == 0)
        timer_.stop();
}

} // namespace kestrow
