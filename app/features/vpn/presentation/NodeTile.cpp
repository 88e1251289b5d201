// A node row's texts and ratings.
#include "NodeTile.h"

#include "features/vpn/presentation/CountryFlag.h"
#include "features/vpn/presentation/LocationThresholds.h"
#include "features/vpn/presentation/ProtocolBranding.h"

namespace kestrow {

// The tile keeps its own copy of the node and reads the favourite and latency once, so a later
// state shows only through a newly built tile.
NodeTile::NodeTile(const VpnNode& node, const ServerListState& state)
    : node_(node)
    , favorite_(state.isFavorite(node.id())) {
    const auto ping = state.pings.constFind(node.id());
    if (ping != state.pings.cend())
        latency_ = *ping;
    // Any entry in pings counts as an answer and ends the spinner. A node with a missing or empty
    // hostname is not shown as probing even without an entry.
    probing_ = node.hostname() && !node.hostname()->isEmpty() && ping == state.pings.cend();
}

QString NodeTile::flag() const {
    return CountryFlag::of(node_.country());
}

QString NodeTile::protocolBadge() const {
    return ProtocolBranding::isNembra(node_.protocol()) ? ProtocolBranding::nembraBadgeText() : QString();
}

// Dereferencing the address relies on showsAddress() having found it present and non-empty.
QString NodeTile::subtitle() const {
    return showsAddress() ? *node_.ipAddress() : node_.city().value_or(QString());
}

bool NodeTile::showsAddress() const {
    return node_.isDedicated() && node_.ipAddress() && !node_.ipAddress()->isEmpty();
}

QString NodeTile::latencyText() const {
    return LocationThresholds::latencyText(latency_);
}

// Without a latency the colour is an invalid QColor, not a rating.
QColor NodeTile::latencyColor() const {
    return latency_ ? LocationThresholds::latencyColor(*latency_) : QColor();
}

QString NodeTile::loadText() const {
    return LocationThresholds::loadText(node_.loadPercent());
}

QColor NodeTile::loadColor() const {
    return LocationThresholds::loadColor(node_.loadPercent());
}

} // namespace kestrow
