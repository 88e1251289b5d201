/*
 * Turns each tick its driver receives into secondsChanged, with running_ as the driver's answer to
 * whether motion is wanted.
 */
#include "features/vpn/presentation/painters/MotionTime.h"

namespace kestrow {

MotionTime::MotionTime(QQuickItem* parent)
    : QQuickItem(parent)
    , driver_(new MotionDriver(
          this, 1, [this] { return running_; }, [this] { emit secondsChanged(); })) {}

void MotionTime::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    // The driver reads running_ back through its callback, so the new value is stored first.
    driver_->updateMotion();
    emit runningChanged();
}

} // namespace kestrow
