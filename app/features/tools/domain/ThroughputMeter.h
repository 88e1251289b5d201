// The byte counters of one transfer phase of the speed test, shared by all its workers, and the figures
// they give: a live speed at most every 100 ms, and the phase's result.
//
// The first 1500 ms of a phase are left out of the result, while connections ramp up: bytes count as
// measured from the first chunk at or after that point. A measurement window shorter than 300 ms or
// without a byte falls back to all bytes over the whole phase. Times are whole milliseconds of a
// monotonic clock; speeds are Mbps (10^6 bits per second).
#pragma once

#include <QtGlobal>
#include <optional>

namespace kestrow {

class ThroughputMeter {
public:
    static constexpr qint64 kRampUpMs = 1500;
    static constexpr qint64 kSampleEveryMs = 100;
    static constexpr qint64 kShortestWindowMs = 300;

    explicit ThroughputMeter(qint64 phaseStartMs)
        : phaseStart_(phaseStartMs)
        , lastSampleAt_(phaseStartMs) {}

    // Counts a chunk that arrived at nowMs; answers the live speed when one is due.
    std::optional<double> add(qint64 bytes, qint64 nowMs);
    // The phase's figure as of nowMs.
    double result(qint64 nowMs) const;

    qint64 totalBytes() const { return total_; }

private:
    qint64 phaseStart_;
    qint64 total_ = 0;
    std::optional<qint64> measureStart_;
    qint64 measured_ = 0;
    qint64 lastSampleAt_;
    qint64 totalAtLastSample_ = 0;
};

} // namespace kestrow
