// What the speed test's gauge shows: where a speed sits on its scale, the eased speed the needle follows
// frame by frame, the history the live graph draws, and how figures read.
//
// The scale has ten marks (Mbps) and each of its nine segments takes a ninth of the dial, so slow and fast
// connections both move the needle visibly.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kestrow {

namespace speedgauge {

inline constexpr std::array<double, 10> kMarks{0, 1, 5, 10, 25, 50, 100, 250, 500, 1000};

// 0 to 1 along the dial; 0 for no speed, 1 from the last mark up.
double position(double mbps);

// One decimal below 100, none from 100 up; "—" when absent.
QString speedText(std::optional<double> mbps);

} // namespace speedgauge

// The shown speed eases towards the measured one every frame; while a transfer runs its history is kept
// for the graph.
class GaugeMotion {
public:
    static constexpr double kEasing = 0.16;
    static constexpr double kSnap = 0.02;
    static constexpr qint64 kSampleEveryMs = 70;
    static constexpr qsizetype kMaxSamples = 150;

    struct Step {
        bool moved = false;
        bool sampled = false;
        // The needle passed a mark it had not passed before.
        bool markPassed = false;
    };

    // A new test, or a new transfer phase (samples only).
    void reset();
    void clearSamples();

    // One frame at nowMs: eases the shown speed towards current; records it when sampling.
    Step frame(double current, qint64 nowMs, bool sampling);

    double shown() const { return shown_; }
    const QList<double>& samples() const { return samples_; }
    // How many marks after the first the shown speed exceeds (0 to 9).
    int lastMark() const { return lastMark_; }
    // Frames change nothing any more unless the measured speed moves or sampling runs.
    bool settledAt(double current) const { return shown_ == current; }

private:
    double shown_ = 0;
    QList<double> samples_;
    std::optional<qint64> lastSampleAt_;
    int lastMark_ = 0;
};

} // namespace kestrow
