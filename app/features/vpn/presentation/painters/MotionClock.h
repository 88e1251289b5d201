// One clock per window for the home screen's moving decoration. Each moving part used to run a timer of
// its own, and every timer asked the window for frames of its own: with the software renderer each of
// those frames costs a repaint, so parts that share one clock share their frames instead. The clock also
// falls in step with frames that something else asks for at the same pace (the brand animation's player
// keeps a timer of its own), so that both move in one frame rather than in two.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class QQuickWindow;

namespace kestrow {

class MotionClock : public QObject {
    Q_OBJECT

public:
    // 30 frames a second: smooth for the dial's sweep, the fastest thing that moves.
    static constexpr std::chrono::milliseconds kTickInterval{33};

    // The window's clock, made on first use; it lives as long as the window.
    static MotionClock* of(QQuickWindow* window);

    // The clock ticks while anyone holds it.
    void hold();
    void release();
    bool isTicking() const { return holders_ > 0; }

signals:
    void ticked();

private:
    explicit MotionClock(QQuickWindow* window);

    void tick();
    void scheduleAfter(std::chrono::milliseconds delay);
    void frameStarted();

    QTimer timer_;
    QElapsedTimer running_;
    std::chrono::milliseconds lastTick_{0};
    int holders_ = 0;
};

} // namespace kestrow
