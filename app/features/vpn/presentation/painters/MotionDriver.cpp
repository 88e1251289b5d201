/*
 * Starts and stops an item's frames by holding or releasing the motion clock of its window. The
 * window's visibility signal and expose events, the item's own signals and outside callers all
 * lead to updateMotion, which alone takes or drops a clock. While one is held, its ticks reach
 * tick, which counts them down, adds the elapsed time to seconds_ and runs the frame callback.
 */
#include "features/vpn/presentation/painters/MotionDriver.h"

#include "features/vpn/presentation/painters/MotionClock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace kestrow {

namespace {

// A frame that comes late (a busy event loop, a resumed window) moves the picture at most two frames'
// worth, so that motion never leaps.
double longestStepSeconds(int ticksPerFrame) {
    return 2.0 * ticksPerFrame * std::chrono::duration<double>(MotionClock::kTickInterval).count();
}

} // namespace

// Does not ask wanted yet, so an owner may pass a callback that reads members it initialises
// later, as MotionTime does with running_.
MotionDriver::MotionDriver(QQuickItem* item, int ticksPerFrame, std::function<bool()> wanted,
                           std::function<void()> frame)
    : QObject(item)
    , item_(item)
    , ticksPerFrame_(std::max(1, ticksPerFrame))
    , wanted_(std::move(wanted))
    , frame_(std::move(frame)) {
    connect(item_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        // The window is stored first because updateMotion judges visibility and picks the clock
        // from window_.
        followWindow(window);
        updateMotion();
    });
    connect(item_, &QQuickItem::visibleChanged, this, &MotionDriver::updateMotion);
    followWindow(item_->window());
}

MotionDriver::~MotionDriver() {
    if (clock_)
        clock_->release();
}

bool MotionDriver::isMoving() const {
    return !clock_.isNull();
}

bool MotionDriver::canBeSeen() const {
    if (!window_ || !item_->isVisible() || !window_->isExposed())
        return false;
    const QWindow::Visibility visibility = window_->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

// Each hold is paired with one release, here or in the destructor; the early return keeps repeated
// calls from holding the same clock twice.
void MotionDriver::updateMotion() {
    MotionClock* wantedClock = canBeSeen() && wanted_() ? MotionClock::of(window_) : nullptr;
    if (wantedClock == clock_)
        return;
    if (clock_) {
        disconnect(ticks_);
        clock_->release();
    }
    clock_ = wantedClock;
    if (clock_) {
        ticks_ = connect(clock_, &MotionClock::ticked, this, &MotionDriver::tick);
        clock_->hold();
        ticksToFrame_ = ticksPerFrame_;
        // Restarted here so that the time spent still is not counted as motion.
        sinceLastFrame_.start();
    }
}

// Exposure has no signal of its own; it reaches the window as an event.
bool MotionDriver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose)
        updateMotion();
    return QObject::eventFilter(watched, event);
}

void MotionDriver::followWindow(QQuickWindow* window) {
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(windowVisibility_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        windowVisibility_ = connect(window_, &QWindow::visibilityChanged, this, &MotionDriver::updateMotion);
    }
}

// With ticksPerFrame_ 3 the counter goes 3, 2, 1, 0 and the third tick makes the frame; a long
// stall then adds six tick intervals at most.
void MotionDriver::tick() {
    if (--ticksToFrame_ > 0)
        return;
    ticksToFrame_ = ticksPerFrame_;
    const double step = sinceLastFrame_.restart() / 1000.0;
    seconds_ += std::clamp(step, 0.0, longestStepSeconds(ticksPerFrame_));
    // Runs after seconds_ has grown, so the callback sees this frame's time.
    frame_();
}

} // namespace kestrow
