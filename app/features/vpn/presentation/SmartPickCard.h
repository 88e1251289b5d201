// The location screen's smart pick card: the node it suggests as the fastest, with that node's location
// and load. Tapping it lets the backend choose, so the node shown is only a hint.
#pragma once

#include "features/vpn/domain/VpnNode.h"

#include <QColor>
#include <QString>
#include <optional>

namespace kestrow {

class SmartPickCard {
public:
    // The card for the node ServerListState::fastest (or the controller's, which finds the same) chose:
    // none, and the card hidden, only when there is no node at all.
    static std::optional<SmartPickCard> from(std::optional<VpnNode> fastest);

    const VpnNode& node() const { return node_; }
    QString location() const { return node_.displayLocation(); }
    double loadPercent() const { return node_.loadPercent(); }
    QString loadText() const;
    QColor loadColor() const;

private:
    explicit SmartPickCard(VpnNode node)
        : node_(std::move(node)) {}

    VpnNode node_;
};

} // namespace kestrow
