/*
 * Builds and removes a veth link between two network namespaces, running ip commands inside each.
 * Plugging in creates the pair, then addresses and raises the network's end before the client's,
 * and sets the default route last, because the gateway has to be reachable over a raised link by
 * then.
 */
#include "Uplink.h"

namespace kestrow::testing {

namespace {

// No duplicate address detection: the addresses are usable at once, as after a network's first minute.
void addAddresses(const NetworkNamespace& ns, const QString& device, const QString& ipv4, int prefixLength,
                  const QString& ipv6) {
    ns.ip({"addr", "add", QStringLiteral("%1/%2").arg(ipv4).arg(prefixLength), "dev", device});
    if (!ipv6.isEmpty())
        ns.ip({"addr", "add", ipv6 + "/64", "dev", device, "nodad"});
}

} // namespace

std::chrono::steady_clock::time_point plugIn(const NetworkNamespace& client, const NetworkNamespace& network,
                                             const Uplink& uplink) {
    client.addVethPair(uplink.clientEnd, network, uplink.networkEnd);
    addAddresses(network, uplink.networkEnd, uplink.gatewayIpv4, uplink.prefixLength, uplink.gatewayIpv6);
    network.ip({"link", "set", uplink.networkEnd, "up"});
    addAddresses(client, uplink.clientEnd, uplink.clientIpv4, uplink.prefixLength, uplink.clientIpv6);
    client.ip({"link", "set", uplink.clientEnd, "up"});
    const auto routing = std::chrono::steady_clock::now();
    // replace takes over a default route already there, where add would fail.
    client.ip({"route", "replace", "default", "via", uplink.gatewayIpv4, "dev", uplink.clientEnd});
    return routing;
}

void pullOut(const NetworkNamespace& client, const Uplink& uplink) {
    // Deleting one end of a veth pair removes its peer too, so the network's namespace needs no
    // command.
    client.ip({"link", "del", uplink.clientEnd});
}

} // namespace kestrow::testing
