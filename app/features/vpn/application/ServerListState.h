// What the location screen shows: the nodes, favourites, recently used nodes, the backend's
// recommendation, the search text and each node's probed latency, with the choices derived from them.
// A value: ServerListCubit replaces it whole, but for a probe result, which it merges into its own in place.
#pragma once

#include "features/vpn/domain/VpnNode.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace kestrow {

enum class ServerListStatus { Initial, Loading, Loaded };

struct ServerListState {
    static constexpr qsizetype kRecentsLimit = 10;
    // A latency this large is no latency worth offering.
    static constexpr qint64 kNoBetterThan = qint64(1) << 30;

    // The fields copyWith replaces; one left empty keeps the old value. recommended is doubly optional so
    // that it can be cleared.
    struct Changes {
        std::optional<ServerListStatus> status;
        std::optional<QList<VpnNode>> nodes;
        std::optional<QList<VpnNode>> recents;
        std::optional<QSet<QString>> favorites;
        std::optional<std::optional<VpnNode>> recommended;
        std::optional<QString> query;
        std::optional<QMap<QString, std::optional<qint64>>> pings;
    };

    ServerListStatus status = ServerListStatus::Initial;
    // Dedicated nodes first, then the catalogue in the backend's order.
    QList<VpnNode> nodes;
    // Most recent first.
    QList<VpnNode> recents;
    QSet<QString> favorites;
    std::optional<VpnNode> recommended;
    QString query;
    // Node id → milliseconds; an id mapped to none is a probe that failed, an id missing one not run yet.
    QMap<QString, std::optional<qint64>> pings;

    ServerListState copyWith(Changes changes) const;

    // The nodes whose country name, name or city contains the query, ignoring case; all for no query.
    QList<VpnNode> filtered() const;
    bool isFavorite(const QString& id) const { return favorites.contains(id); }
    // The node with the lowest latency, the earlier one on a tie; without any latency the recommended
    // node, else the first node. Looks up every node's latency.
    std::optional<VpnNode> fastest() const;
    // The node at this place of the list, found the fastest by whoever asks; without one what fastest()
    // falls back on.
    std::optional<VpnNode> fastestOr(std::optional<qsizetype> fastestPlace) const;

    bool operator==(const ServerListState& other) const = default;
};

} // namespace kestrow
