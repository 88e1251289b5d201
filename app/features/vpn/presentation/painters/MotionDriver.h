// Gives one item frames from its window's motion clock while the item is asked to move and can be seen —
// wanted, visible, in an exposed window that is neither hidden nor minimised — so that a client left in
// the background all day spends no processor time on decoration. An item that moves slowly takes only
// every few ticks of the clock, and still in the frames the others move in.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace kestrow {

class MotionClock;

class MotionDriver : public QObject {
    Q_OBJECT

public:
    // `frame` runs on every ticksPerFrame-th tick while the item moves: while `wanted` answers true and the
    // item can be seen.
    MotionDriver(QQuickItem* item, int ticksPerFrame, std::function<bool()> wanted,
                 std::function<void()> frame);
    ~MotionDriver() override;

    // Starts or stops the frames after anything that `wanted` answers from changed.
    void updateMotion();
    bool isMoving() const;

    // Seconds of motion shown so far. The clock stands still while no frames are made, so a resumed item
    // carries on where it stopped instead of jumping.
    double seconds() const { return seconds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canBeSeen() const;
    void followWindow(QQuickWindow* window);
    void tick();

    QQuickItem* item_;
    const int ticksPerFrame_;
    std::function<bool()> wanted_;
    std::function<void()> frame_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowVisibility_;
    QPointer<MotionClock> clock_;
    QMetaObject::Connection ticks_;
    QElapsedTimer sinceLastFrame_;
    int ticksToFrame_ = 0;
    double seconds_ = 0;
};

} // namespace kestrow
