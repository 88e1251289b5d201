// Connection states by short names, for the home screen's data-driven tests: "connected" and
// "connected-connecting" hold a Frankfurt connection over the given protocol in that status.
#pragma once

#include "features/vpn/application/ConnectionState.h"

#include <QString>

namespace kestrow::testing {

inline ConnectionState homeState(const QString& name, const QString& protocol = "vless_reality",
                                 const ConnectionStats& stats = zeroStats) {
    if (name == "idle")
        return ConnectionState::idle();
    if (name == "preparing")
        return ConnectionState::preparing();
    if (name == "connecting")
        return ConnectionState::connecting();
    if (name == "disconnecting")
        return ConnectionState::disconnecting();
    if (name == "failed")
        return ConnectionState::failed("Connection timed out.");
    const VpnNode frankfurt({.id = "n-1",
                             .name = "FRA-1",
                             .country = "DE",
                             .countryName = "Germany",
                             .city = "Frankfurt",
                             .protocol = protocol});
    const QString status = name == "connected-connecting" ? "connecting" : "connected";
    return ConnectionState::connected(
        ActiveConnection{.id = "c-1", .node = frankfurt, .protocol = protocol, .status = status}, stats);
}

} // namespace kestrow::testing
