#include "features/vpn/presentation/painters/MotionClock.h"

#include <QQuickWindow>
#include <algorithm>

namespace kestrow {

namespace {

using std::chrono::milliseconds;

// What the window waits between an update request and its frame.
constexpr milliseconds kRequestToFrame{5};
// A frame that starts sooner than this after a tick was asked for before it.
constexpr milliseconds kAskedBeforeTick = kRequestToFrame - milliseconds(2);
// A frame that starts later than that but this soon after a tick is the tick's own.
constexpr milliseconds kOwnFrame{9};
// How far from one interval apart two frames between ticks may be and still come from one steady source.
constexpr milliseconds kSteadySlack{4};

bool isTicksOwnFrame(milliseconds sinceTick) {
    return sinceTick >= kAskedBeforeTick && sinceTick < kOwnFrame;
}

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

std::optional<milliseconds> MotionClock::nextTickAfterFrame(milliseconds sinceTick,
                                                            std::optional<milliseconds> sinceOtherFrame) {
    if (isTicksOwnFrame(sinceTick))
        return std::nullopt;
    const bool steady = sinceOtherFrame && std::chrono::abs(*sinceOtherFrame - kTickInterval) <= kSteadySlack;
    if (sinceTick >= kAskedBeforeTick && !steady)
        return std::nullopt;
    // The source asks again an interval after it asked for this frame; the tick comes just after that.
    return sinceTick - kRequestToFrame + kTickInterval + milliseconds(1);
}

void MotionClock::frameStarted() {
    if (holders_ == 0)
        return;
    const milliseconds now(running_.elapsed());
    const milliseconds sinceTick = now - lastTick_;
    if (isTicksOwnFrame(sinceTick))
        return;
    std::optional<milliseconds> sinceOtherFrame;
    if (lastOtherFrame_)
        sinceOtherFrame = now - *lastOtherFrame_;
    lastOtherFrame_ = now;
    if (const std::optional<milliseconds> next = nextTickAfterFrame(sinceTick, sinceOtherFrame))
        scheduleAfter(*next);
}

} // namespace kestrow
