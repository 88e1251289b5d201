// The stealth panel's two modes as texts and animation figures.
#include "NembraStealthPanelContent.h"

#include "core/i18n/Texts.h"
#include "features/vpn/presentation/ProtocolBranding.h"

namespace kestrow {

std::optional<NembraStealthPanelContent> NembraStealthPanelContent::forState(const ConnectionState& state) {
    const std::optional<ActiveConnection>& connection = state.connection();
    if (!state.is(ConnectionState::Kind::Connected) || !connection ||
        !ProtocolBranding::isNembra(connection->protocol))
        return std::nullopt;

    const bool active = connection->status == QStringLiteral("connected");
    NembraStealthPanelContent content;
    content.active = active;
    content.filledShield = active;
    content.title = QStringLiteral("NEMBRA");
    const AppL10n& texts = *Texts::instance().current();
    content.tag = active ? texts.stealthActiveTag() : texts.stealthEngagingTag();
    content.subtitle = active ? texts.stealthActiveSub() : texts.stealthEstablishing();
    content.scanHighlightWidth = active ? 0.5 : 0.35;
    content.scanSpeed = active ? 0.5 : 1.0;
    content.chips = {QStringLiteral("AES-256-GCM"), texts.stealthChipObfuscated(), texts.stealthChipNoLogs()};
    return content;
}

} // namespace kestrow
