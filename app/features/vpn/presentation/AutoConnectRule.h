// When the home screen starts a connection by itself: once shortly after it opens, and after the
// machine's connectivity changed. Only an idle connection is started this way; after a failure the user
// reconnects by hand, so a broken server is not retried in a loop.
#pragma once

#include "features/vpn/application/ConnectionState.h"
#include "features/vpn/domain/NetworkKind.h"

#include <QList>
#include <chrono>

namespace kestrow {

class AutoConnectRule {
public:
    using NetworkKind = kestrow::NetworkKind;

    // The user's choices, each false when never set.
    struct Preferences {
        // "auto_connect"
        bool autoConnect = false;
        // "auto_connect_on_wifi": also covers Ethernet.
        bool onWifi = false;
        // "auto_connect_on_mobile"
        bool onMobile = false;
    };

    static constexpr std::chrono::milliseconds openDelay{1500};
    static constexpr std::chrono::milliseconds networkChangeDelay{2000};

    // After openDelay: whether the screen, still shown, sends a connect request.
    static bool connectsOnOpen(const Preferences& preferences, const ConnectionState& state);

    // Whether the screen watches connectivity at all, from the two feature switches.
    static bool watchesNetwork(bool smartAutoConnect, bool autoConnectOnNetworkChange) {
        return smartAutoConnect || autoConnectOnNetworkChange;
    }

    // Whether a change to these active kinds arms a connect request; the screen then sends it after
    // networkChangeDelay only if it is still shown and stillIdle holds for the state at that time.
    static bool connectsOnNetworkChange(const QList<NetworkKind>& active, const Preferences& preferences,
                                        const ConnectionState& state);
    static bool stillIdle(const ConnectionState& state) { return state.is(ConnectionState::Kind::Idle); }
};

} // namespace kestrow
