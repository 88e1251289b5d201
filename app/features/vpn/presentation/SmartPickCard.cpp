// The smart pick card's suggestion.
#include "SmartPickCard.h"

#include "features/vpn/presentation/LocationThresholds.h"

namespace kestrow {

std::optional<SmartPickCard> SmartPickCard::from(std::optional<VpnNode> fastest) {
    if (!fastest)
        return std::nullopt;
    return SmartPickCard(std::move(*fastest));
}

// Text and colour read the same load, so they stay in step.
QString SmartPickCard::loadText() const {
    return LocationThresholds::loadText(node_.loadPercent());
}

QColor SmartPickCard::loadColor() const {
    return LocationThresholds::loadColor(node_.loadPercent());
}

} // namespace kestrow
