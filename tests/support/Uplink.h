// A client namespace's way out to a network namespace that plays its local network and everything behind
// it: a veth pair with addresses on both ends and the client's default route through it, plugged in and
// pulled out as a cable or a Wi-Fi network comes and goes.
#pragma once

#include "NetworkNamespace.h"

#include <QString>
#include <chrono>

namespace kestrow::testing {

struct Uplink {
    // The pair's ends, in the client's namespace and in the network's.
    QString clientEnd;
    QString networkEnd;
    QString clientIpv4;
    // The network's end: the client's gateway and, on a home network, its resolver.
    QString gatewayIpv4;
    int prefixLength = 24;
    // Both set, or both empty for an IPv4-only network; on the same /64.
    QString clientIpv6;
    QString gatewayIpv6;
};

// Returns once the client's default route runs through the uplink. The moment it answers is when the
// command that adds that route began: the network is back no earlier than that.
std::chrono::steady_clock::time_point plugIn(const NetworkNamespace& client, const NetworkNamespace& network,
                                             const Uplink& uplink);
// Deletes the pair, and with it every address and route that used it.
void pullOut(const NetworkNamespace& client, const Uplink& uplink);

} // namespace kestrow::testing
