// The base of the home screen's moving painters. Its one frame timer runs only while the item is asked to
// move and can be seen — running, visible, in an exposed window that is neither hidden nor minimised — so
// that a client left in the background all day spends no processor time on decoration.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace kestrow {

class AnimatedPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    // False freezes the item on the frame it shows (the reduce-motion setting, or a state at rest).
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    bool running() const { return running_; }
    void setRunning(bool running);

signals:
    void runningChanged();

protected:
    AnimatedPaintedItem(std::chrono::milliseconds frameInterval, QQuickItem* parent);

    // Seconds of motion shown so far. The clock stands still while no frames are made, so a resumed item
    // carries on where it stopped instead of jumping.
    qreal motionTime() const { return motionTime_; }
    // False while the item has nothing to move (a dial at rest); updateMotion() asks again.
    virtual bool hasMotion() const { return true; }
    // Starts or stops the frames after anything that decides them changed.
    void updateMotion();

    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canBeSeen() const;
    void followWindow(QQuickWindow* window);
    void nextFrame();

    QTimer frameTimer_;
    QElapsedTimer sinceLastFrame_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowVisibility_;
    qreal motionTime_ = 0;
    bool running_ = true;
};

} // namespace kestrow
