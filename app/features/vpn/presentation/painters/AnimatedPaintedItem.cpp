#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QSemaphore>
#include <QThreadPool>

namespace kestrow {

AnimatedPaintedItem::AnimatedPaintedItem(int ticksPerFrame, QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , driver_(new MotionDriver(
          this, ticksPerFrame, [this] { return running_ && hasMotion(); }, [this] { update(); })) {
    setAntialiasing(true);
    // Only once the derived item is made can it tell whether it has anything to move.
    QMetaObject::invokeMethod(this, &AnimatedPaintedItem::updateMotion, Qt::QueuedConnection);
}

void AnimatedPaintedItem::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    updateMotion();
    emit runningChanged();
}

void AnimatedPaintedItem::paint(QPainter* painter) {
    QThreadPool* painting = QThreadPool::globalInstance();
    if (painting->contains(QThread::currentThread())) {
        paintFrame(painter);
        return;
    }
    // The painter and the item are used by one thread at a time: this one waits until the frame is done.
    QSemaphore done;
    painting->start([this, painter, &done] {
        paintFrame(painter);
        done.release();
    });
    done.acquire();
}

void AnimatedPaintedItem::updateMotion() {
    driver_->updateMotion();
}

} // namespace kestrow
