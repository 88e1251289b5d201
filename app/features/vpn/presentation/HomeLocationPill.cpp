// The location pill's reading of the connection state.
#include "HomeLocationPill.h"

#include "core/i18n/Texts.h"
#include "features/vpn/presentation/ProtocolBranding.h"

namespace kestrow {

HomeLocationPill::HomeLocationPill(const ConnectionState& state)
    : text_(Texts::instance().current()->chooseLocation()) {
    using Kind = ConnectionState::Kind;
    visible_ = !state.is(Kind::Connecting) && !state.is(Kind::Disconnecting);
    const std::optional<ActiveConnection>& connection = state.connection();
    connected_ = state.tunnelUp();
    // tunnelUp() guards the dereferences of the optional connection below. In any other state the
    // pill keeps the choose-location text set above and an empty badge.
    if (connected_) {
        text_ = connection->node.displayLocation();
        protocolBadge_ = ProtocolBranding::label(connection->protocol);
    }
}

} // namespace kestrow
