/*
 * Places a speed on an uneven scale by interpolating inside its segment, and moves a displayed
 * speed a fraction of the way to the measured one per frame. The displayed speed, its history and
 * the count of marks exceeded carry over between frames.
 */
#include "features/tools/domain/SpeedGauge.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace speedgauge {

double position(double mbps) {
    if (mbps <= 0)
        return 0;
    for (std::size_t i = 0; i + 1 < kMarks.size(); ++i) {
        if (mbps <= kMarks[i + 1]) {
            // 75 lies halfway between 50 and 100, the segment with i = 5, so the result is 5.5 /
            // 9, about 0.61.
            const double within = (mbps - kMarks[i]) / (kMarks[i + 1] - kMarks[i]);
            return (double(i) + std::clamp(within, 0.0, 1.0)) / double(kMarks.size() - 1);
        }
    }
    return 1;
}

QString speedText(std::optional<double> mbps) {
    if (!mbps)
        return QStringLiteral("—");
    // 99.96 reads 100.0: the decimal goes only for values that are 100 before rounding.
    return *mbps < 100 ? QString::number(*mbps, 'f', 1) : QString::number(*mbps, 'f', 0);
}

} // namespace speedgauge

void GaugeMotion::reset() {
    shown_ = 0;
    lastMark_ = 0;
    clearSamples();
}

void GaugeMotion::clearSamples() {
    samples_.clear();
    lastSampleAt_.reset();
}

GaugeMotion::Step GaugeMotion::frame(double current, qint64 nowMs, bool sampling) {
    Step step;
    const double next = shown_ + (current - shown_) * kEasing;
    const double moved = next - shown_;
    // A step under 0.02, that is a gap under 0.125, jumps to the target: settledAt() compares
    // exactly, and easing alone would only creep closer.
    const double shown = (moved == 0 || std::abs(moved) < kSnap) ? current : next;
    step.moved = shown != shown_;
    shown_ = shown;

    if (sampling && (!lastSampleAt_ || nowMs - *lastSampleAt_ >= kSampleEveryMs)) {
        samples_.append(shown_);
        if (samples_.size() > kMaxSamples)
            samples_.removeFirst();
        lastSampleAt_ = nowMs;
        step.sampled = true;
    }

    const auto passed = std::count_if(speedgauge::kMarks.begin() + 1, speedgauge::kMarks.end(),
                                      [this](double mark) { return shown_ > mark; });
    // The count follows the needle down too, so a mark is reported again when it is climbed past
    // again.
    step.markPassed = passed > lastMark_;
    lastMark_ = int(passed);
    return step;
}

} // namespace kestrow
