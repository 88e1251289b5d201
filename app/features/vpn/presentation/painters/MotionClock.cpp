#include "features/vpn/presentation/painters/MotionClock.h"

#include <QQuickWindow>
#include <algorithm>

namespace kestrow {

namespace {

using std::chrono::milliseconds;

// A frame that starts this soon after a tick is the tick's own: the window waits a few milliseconds
// after the first request before it draws, and drawing takes a little more.
constexpr milliseconds kOwnFrame{9};
// What the window waits between an update request and its frame.
constexpr milliseconds kRequestToFrame{5};
// How far the clock moves its next tick to fall in step with someone else's frames, either way.
constexpr milliseconds kEarliest{26};
constexpr milliseconds kLatest{40};

} // namespace

MotionClock::MotionClock(QQuickWindow* window)
    : QObject(window)
    , timer_(this) {
    setObjectName(QStringLiteral("motionClock"));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &MotionClock::tick);
    connect(window, &QQuickWindow::afterAnimating, this, &MotionClock::frameStarted);
    running_.start();
}

MotionClock* MotionClock::of(QQuickWindow* window) {
    if (auto* clock = window->findChild<MotionClock*>(QString(), Qt::FindDirectChildrenOnly))
        return clock;
    return new MotionClock(window);
}

void MotionClock::hold() {
    if (holders_++ == 0) {
        lastTick_ = milliseconds(running_.elapsed());
        scheduleAfter(kTickInterval);
    }
}

void MotionClock::release() {
    if (holders_ > 0 && --holders_ == 0)
        timer_.stop();
}

void MotionClock::tick() {
    lastTick_ = milliseconds(running_.elapsed());
    scheduleAfter(kTickInterval);
    emit ticked();
}

void MotionClock::scheduleAfter(milliseconds delay) {
    timer_.start(std::max(milliseconds(0), lastTick_ + delay - milliseconds(running_.elapsed())));
}

// A frame the clock did not ask for came from a request about kRequestToFrame ago; one interval later the
// same source asks again, and a tick just after that request shares its frame.
void MotionClock::frameStarted() {
    if (holders_ == 0)
        return;
    const milliseconds now(running_.elapsed());
    if (now - lastTick_ < kOwnFrame)
        return;
    const milliseconds inStep = now - kRequestToFrame + kTickInterval + milliseconds(1) - lastTick_;
    scheduleAfter(std::clamp(inStep, kEarliest, kLatest));
}

} // namespace kestrow
