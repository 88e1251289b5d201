// The listed nodes in order of their probed latency, kept one probe result at a time: the location screen
// asks for the fastest node at every one of thousands of results, and looking up every node's latency
// each time would cost more than everything else that result does.
#pragma once

#include "features/vpn/application/ServerListState.h"

#include <QHash>
#include <optional>
#include <set>
#include <utility>

namespace kestrow {

class LatencyRanking {
public:
    LatencyRanking() = default;
    // Ranks the state's nodes by the latencies it holds.
    explicit LatencyRanking(const ServerListState& state);

    // The node's latency is now this one; none is a probe that failed. A node not listed is not ranked.
    void update(const QString& nodeId, std::optional<qint64> milliseconds);

    // The place in the list of the node with the lowest latency, the earlier one on a tie, as
    // ServerListState::fastest finds it; none while no listed node has a latency that counts.
    std::optional<qsizetype> fastest() const;

private:
    struct Ranked {
        // Where the node is listed first: a dedicated node may be listed again in the catalogue, and a
        // look through the list meets it first there.
        qsizetype place;
        // The latency it is ranked by; none while it has none that counts.
        std::optional<qint64> milliseconds;
    };

    QHash<QString, Ranked> nodes_;
    // Latency, then place: the first entry is the fastest node, the earlier one on a tie.
    std::set<std::pair<qint64, qsizetype>> byLatency_;
};

} // namespace kestrow
