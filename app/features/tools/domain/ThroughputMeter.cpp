/*
 * Adds each chunk to the phase total and, after the ramp-up, to the measured bytes too, then
 * derives speeds from byte counts over elapsed time.
 */
#include "ThroughputMeter.h"

namespace kestrow {

namespace {

double megabitsPerSecond(qint64 bytes, qint64 ms) {
    return double(bytes) * 8.0 / (double(ms) / 1000.0) / 1'000'000.0;
}

} // namespace

std::optional<double> ThroughputMeter::add(qint64 bytes, qint64 nowMs) {
    total_ += bytes;
    if (nowMs - phaseStart_ >= kRampUpMs) {
        if (!measureStart_)
            measureStart_ = nowMs;
        measured_ += bytes;
    }
    const qint64 sinceSample = nowMs - lastSampleAt_;
    if (sinceSample < kSampleEveryMs)
        return std::nullopt;
    // Chunks since the last sample are averaged together: 2,500,000 bytes in 200 ms give 100 Mbps.
    const double speed = megabitsPerSecond(total_ - totalAtLastSample_, sinceSample);
    totalAtLastSample_ = total_;
    lastSampleAt_ = nowMs;
    return speed;
}

double ThroughputMeter::result(qint64 nowMs) const {
    if (measureStart_) {
        const qint64 window = nowMs - *measureStart_;
        if (window >= kShortestWindowMs && measured_ > 0)
            return megabitsPerSecond(measured_, window);
    }
    const qint64 phase = nowMs - phaseStart_;
    // Also keeps a phase of zero length from dividing by zero.
    if (phase < 1 || total_ < 1)
        return 0;
    return megabitsPerSecond(total_, phase);
}

} // namespace kestrow
