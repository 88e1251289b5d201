// What a series of connection times says about a connection: the rounded mean time (ping), the rounded
// mean absolute deviation from the unrounded mean (jitter) and the share of attempts that failed.
#pragma once

#include <QList>
#include <optional>

namespace kestrow {

struct LatencySummary {
    // Absent when no attempt succeeded.
    std::optional<int> ping;
    std::optional<int> jitter;
    // Percent of the attempts that failed; 0 for no attempts.
    double packetLoss = 0;

    // One entry per attempt: its whole milliseconds, or none for a failed connect.
    static LatencySummary of(const QList<std::optional<qint64>>& attempts);

    bool operator==(const LatencySummary&) const = default;
};

} // namespace kestrow
