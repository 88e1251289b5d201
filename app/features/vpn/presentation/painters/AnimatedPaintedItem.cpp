#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QQuickWindow>
#include <algorithm>

namespace kestrow {

namespace {

// A frame that comes late (a busy event loop, a resumed window) moves the picture at most this far, so
// that motion never leaps.
constexpr qreal kLongestStepSeconds = 0.1;

} // namespace

AnimatedPaintedItem::AnimatedPaintedItem(std::chrono::milliseconds frameInterval, QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , frameTimer_(this) {
    setAntialiasing(true);
    frameTimer_.setObjectName(QStringLiteral("frameTimer"));
    frameTimer_.setInterval(frameInterval);
    connect(&frameTimer_, &QTimer::timeout, this, &AnimatedPaintedItem::nextFrame);
    // Made straight into a parent, the item was placed before its own itemChange() existed; and only
    // once the derived item is made can it tell whether it has anything to move.
    followWindow(window());
    QMetaObject::invokeMethod(this, &AnimatedPaintedItem::updateMotion, Qt::QueuedConnection);
}

void AnimatedPaintedItem::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    updateMotion();
    emit runningChanged();
}

void AnimatedPaintedItem::updateMotion() {
    const bool wanted = running_ && hasMotion() && canBeSeen();
    if (wanted == frameTimer_.isActive())
        return;
    if (wanted) {
        sinceLastFrame_.start();
        frameTimer_.start();
    } else {
        frameTimer_.stop();
    }
}

bool AnimatedPaintedItem::canBeSeen() const {
    if (!window_ || !isVisible() || !window_->isExposed())
        return false;
    const QWindow::Visibility visibility = window_->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

void AnimatedPaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange)
        followWindow(value.window);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        updateMotion();
}

// Exposure has no signal of its own; it reaches the window as an event.
bool AnimatedPaintedItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose)
        updateMotion();
    return QQuickPaintedItem::eventFilter(watched, event);
}

void AnimatedPaintedItem::followWindow(QQuickWindow* window) {
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(windowVisibility_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        windowVisibility_ = connect(window_, &QWindow::visibilityChanged, this, [this] { updateMotion(); });
    }
}

void AnimatedPaintedItem::nextFrame() {
    const qreal step = sinceLastFrame_.restart() / 1000.0;
    motionTime_ += std::clamp(step, 0.0, kLongestStepSeconds);
    update();
}

} // namespace kestrow
