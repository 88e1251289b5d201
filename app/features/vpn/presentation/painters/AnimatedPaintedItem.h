// The base of the home screen's moving painters: it repaints on the frames its window's motion clock gives
// it, only while it is asked to move and can be seen.
#pragma once

#include "features/vpn/presentation/painters/MotionDriver.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class AnimatedPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    // False freezes the item on the frame it shows (the reduce-motion setting, or a state at rest).
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    bool running() const { return running_; }
    void setRunning(bool running);

    // Paints the frame on Qt's painting thread, see paintFrame().
    void paint(QPainter* painter) final;

signals:
    void runningChanged();

protected:
    // The item repaints on every ticksPerFrame-th tick of the motion clock.
    AnimatedPaintedItem(int ticksPerFrame, QQuickItem* parent);

    // Seconds of motion shown so far; it stands still while the item is frozen or unseen.
    qreal motionTime() const { return driver_->seconds(); }
    // False while the item has nothing to move (a dial at rest); updateMotion() asks again.
    virtual bool hasMotion() const { return true; }
    // Starts or stops the frames after anything that decides them changed.
    void updateMotion();
    // One frame. It runs on the thread Qt's raster painting hands its large fills to, while the caller
    // waits: there the fills stay on that thread instead of being handed over one by one, which for the
    // many antialiased lines of a moving frame cost more than drawing them.
    virtual void paintFrame(QPainter* painter) = 0;

private:
    MotionDriver* driver_;
    bool running_ = true;
};

} // namespace kestrow
