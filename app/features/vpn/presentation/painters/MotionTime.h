// The motion clock's time for QML, so that a view's looping motion advances in the same frames as the
// painters instead of asking the window for frames of its own, as a running QML animation does.
#pragma once

#include "features/vpn/presentation/painters/MotionDriver.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class MotionTime : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // False holds the time still.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Seconds of motion so far; it advances only while running and seen.
    Q_PROPERTY(qreal seconds READ seconds NOTIFY secondsChanged)

public:
    explicit MotionTime(QQuickItem* parent = nullptr);

    bool running() const { return running_; }
    void setRunning(bool running);
    qreal seconds() const { return driver_->seconds(); }

signals:
    void runningChanged();
    void secondsChanged();

private:
    MotionDriver* driver_;
    bool running_ = true;
};

} // namespace kestrow
