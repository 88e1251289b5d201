// The dial's reading of the connection state.
#include "HomeDial.h"

#include "l10n/gen/AppL10n.h"

namespace kestrow {

HomeDial::Reading HomeDial::readingOf(const ConnectionState& state) {
    using Kind = ConnectionState::Kind;
    if (state.tunnelUp())
        return Reading::Protected;
    // This line is reached only when tunnelUp() is false, so a Connected state still marked
    // "connecting" reads as busy and a tap is ignored.
    const bool switching =
        state.is(Kind::Connected) && state.connection()->status == QStringLiteral("connecting");
    if (state.is(Kind::Connecting) || switching)
        return Reading::Connecting;
    // Idle, Failed and Preparing all end as Exposed.
    return state.is(Kind::Disconnecting) ? Reading::Disconnecting : Reading::Exposed;
}

HomeDial::HomeDial(const ConnectionState& state, const AppL10n& texts) {
    const Reading reading = readingOf(state);
    connected_ = reading == Reading::Protected;
    connecting_ = reading == Reading::Connecting;
    disconnecting_ = reading == Reading::Disconnecting;

    statusLabel_ = ProtectionStatus::textOf(reading, texts).toUpper();

    if (!connected_) {
        hint_ = (connecting_ ? texts.connecting() : texts.tapToConnect()).toUpper();
        exposedNotice_ = texts.realIpVisible();
    }
}

QColor HomeDial::color() const {
    if (connected_)
        return protectedColor();
    return busy() ? busyColor() : exposedColor();
}

double HomeDial::gaugeFill(bool reduceMotion) const {
    if (connected_)
        return 1.0;
    // A busy dial settles at 0.45, or at 0.0 like an exposed one when motion is reduced.
    return busy() && !reduceMotion ? 0.45 : 0.0;
}

double HomeDial::brandOpacity() const {
    if (connected_)
        return 1.0;
    return busy() ? 0.85 : 0.6;
}

HomeDial::TapAction HomeDial::tapAction() const {
    // Busy has to be tested first: connected_ is false while connecting or disconnecting, so the
    // line below would answer such a tap with Connect.
    if (busy())
        return TapAction::None;
    return connected_ ? TapAction::Disconnect : TapAction::Connect;
}

} // namespace kestrow
