// The automatic connect decisions of the home screen.
#include "AutoConnectRule.h"

namespace kestrow {

bool AutoConnectRule::connectsOnOpen(const Preferences& preferences, const ConnectionState& state) {
    return preferences.autoConnect && state.is(ConnectionState::Kind::Idle);
}

bool AutoConnectRule::connectsOnNetworkChange(const QList<NetworkKind>& active,
                                              const Preferences& preferences, const ConnectionState& state) {
    const bool local = active.contains(NetworkKind::Wifi) || active.contains(NetworkKind::Ethernet);
    const bool mobile = active.contains(NetworkKind::Mobile);
    // Without a usable network even autoConnect does not count.
    if (!local && !mobile)
        return false;
    // Each network preference needs its own kind to be active; autoConnect accepts either. On
    // Ethernet alone, onWifi suffices but onMobile does not. With Wifi and Mobile both active, one
    // matching preference is enough.
    const bool wanted =
        (local && preferences.onWifi) || (mobile && preferences.onMobile) || preferences.autoConnect;
    return wanted && state.is(ConnectionState::Kind::Idle);
}

} // namespace kestrow
