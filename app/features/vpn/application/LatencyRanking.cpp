/*
 * Pairs a hash from node id to place and latency with an ordered set, so a new result replaces one
 * entry instead of rescanning the list.
 */
#include "LatencyRanking.h"

namespace kestrow {

LatencyRanking::LatencyRanking(const ServerListState& state) {
    for (qsizetype place = 0; place < state.nodes.size(); ++place) {
        const QString& id = state.nodes[place].id();
        // QHash::insert would overwrite the first place with a later duplicate's.
        if (!nodes_.contains(id))
            nodes_.insert(id, Ranked{place, std::nullopt});
    }
    for (auto ping = state.pings.cbegin(); ping != state.pings.cend(); ++ping)
        update(ping.key(), ping.value());
}

void LatencyRanking::update(const QString& nodeId, std::optional<qint64> milliseconds) {
    const auto node = nodes_.find(nodeId);
    if (node == nodes_.end())
        return;
    // Needs the old latency to find the entry; left behind, a stale 20 would outrank a new 90.
    if (node->milliseconds)
        byLatency_.erase({*node->milliseconds, node->place});
    node->milliseconds.reset();
    // Strictly below, matching the comparison in ServerListState::fastest.
    if (milliseconds && *milliseconds < ServerListState::kNoBetterThan) {
        node->milliseconds = milliseconds;
        byLatency_.emplace(*milliseconds, node->place);
    }
}

std::optional<qsizetype> LatencyRanking::fastest() const {
    if (byLatency_.empty())
        return std::nullopt;
    return byLatency_.begin()->second;
}

} // namespace kestrow
