/*
 * Reduces a series of timed connects to mean, deviation and loss; the deviation needs a second
 * pass over the finished mean.
 */
#include "LatencySummary.h"

#include <cmath>

namespace kestrow {

LatencySummary LatencySummary::of(const QList<std::optional<qint64>>& attempts) {
    LatencySummary summary;
    if (attempts.isEmpty())
        return summary;
    QList<qint64> times;
    for (const std::optional<qint64>& attempt : attempts) {
        if (attempt)
            times << *attempt;
    }
    summary.packetLoss = double(attempts.size() - times.size()) / double(attempts.size()) * 100.0;
    // When every attempt failed, the loss of 100 percent is kept while ping and jitter stay
    // absent.
    if (times.isEmpty())
        return summary;

    double sum = 0;
    for (const qint64 time : times)
        sum += double(time);
    const double mean = sum / double(times.size());
    // For 10, 20 and 40 ms the mean is 23.33 and the deviations add up to 33.33: ping 23, jitter
    // 11.
    double deviation = 0;
    for (const qint64 time : times)
        deviation += std::abs(double(time) - mean);
    summary.ping = int(std::lround(mean));
    summary.jitter = int(std::lround(deviation / double(times.size())));
    return summary;
}

} // namespace kestrow
