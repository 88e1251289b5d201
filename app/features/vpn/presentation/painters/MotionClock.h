// One clock per window for the home screen's moving decoration. Each moving part used to run a timer of
// its own, and every timer asked the window for frames of its own: with the software renderer each of
// those frames costs a repaint, so parts that share one clock share their frames instead.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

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

    // Someone else's frames at the clock's pace (the brand animation's player keeps a timer of its own) are
    // shared rather than doubled: the clock follows such a source, ticking just after it asks, even as the
    // two paces drift apart. For a frame that started `sinceTick` after the last tick and `sinceOtherFrame`
    // after the last frame the clock did not ask for, when the next tick is due, counted from the last;
    // nothing for the tick's own frame, and for a one-off between ticks (a figure that changed), which
    // would lose the clock the source it follows.
    static std::optional<std::chrono::milliseconds>
    nextTickAfterFrame(std::chrono::milliseconds sinceTick,
                       std::optional<std::chrono::milliseconds> sinceOtherFrame);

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
    // When the last frame the clock did not ask for started.
    std::optional<std::chrono::milliseconds> lastOtherFrame_;
    int holders_ = 0;
};

} // namespace kestrow
