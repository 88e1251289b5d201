// One row of the location screen's lists: what it shows of a node, its probed latency and load, and its
// badges.
#pragma once

#include "features/vpn/application/ServerListState.h"
#include "features/vpn/domain/VpnNode.h"

#include <QColor>
#include <QString>
#include <optional>

namespace kestrow {

class NodeTile {
public:
    NodeTile(const VpnNode& node, const ServerListState& state);

    const VpnNode& node() const { return node_; }
    QString flag() const;
    QString title() const { return node_.countryName(); }
    // "Nembra" for stealth nodes; empty otherwise.
    QString protocolBadge() const;
    bool dedicatedBadge() const { return node_.isDedicated(); }
    // A dedicated node's own address, else the city; empty when there is neither.
    QString subtitle() const;
    // The subtitle is the node's address, whose digits are set in equal widths so addresses line up.
    bool showsAddress() const;

    // The node's probe has not answered yet: a spinner instead of the latency.
    bool probing() const { return probing_; }
    // None when the probe failed or was never run.
    std::optional<qint64> latency() const { return latency_; }
    QString latencyText() const;
    QColor latencyColor() const;

    double loadPercent() const { return node_.loadPercent(); }
    QString loadText() const;
    QColor loadColor() const;

    bool favorite() const { return favorite_; }

private:
    VpnNode node_;
    bool probing_ = false;
    std::optional<qint64> latency_;
    bool favorite_ = false;
};

} // namespace kestrow
