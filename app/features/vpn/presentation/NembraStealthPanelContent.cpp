// The stealth panel's two modes as texts and animation figures.
#include "NembraStealthPanelContent.h"

#include "features/vpn/presentation/ProtocolBranding.h"

namespace kestrow {

// Both the state's kind and the stored connection are checked before the connection is read, so a
// Connected state that carries none also gives no panel.
std::optional<NembraStealthPanelContent> NembraStealthPanelContent::forState(const ConnectionState& state) {
    const std::optional<ActiveConnection>& connection = state.connection();
    if (!state.is(ConnectionState::Kind::Connected) || !connection ||
        !ProtocolBranding::isNembra(connection->protocol))
        return std::nullopt;

    // The Connected kind alone is not enough for active mode: the connection's own status must
    // equal "connected" exactly, case included, and any other status shows as engaging.
    const bool active = connection->status == QStringLiteral("connected");
    NembraStealthPanelContent content;
    content.active = active;
    content.filledShield = active;
    content.title = QStringLiteral("NEMBRA");
    content.tag = active ? QStringLiteral("STEALTH ACTIVE") : QStringLiteral("ENGAGING");
    content.subtitle = active ? QStringLiteral("Military-grade encryption · undetectable")
                              : QStringLiteral("Establishing stealth tunnel…");
    // Engaging sweeps a narrower band, 35% of the bar, at twice the active speed.
    content.scanHighlightWidth = active ? 0.5 : 0.35;
    content.scanSpeed = active ? 0.5 : 1.0;
    content.chips = {QStringLiteral("AES-256-GCM"), QStringLiteral("OBFUSCATED"), QStringLiteral("NO-LOGS")};
    return content;
}

} // namespace kestrow
