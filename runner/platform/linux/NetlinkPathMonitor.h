// The network path on Linux, watched over rtnetlink on a thread of the monitor's own.
//
// Available interfaces are those that are up and running (administratively up with a working link:
// carrier present and, for Wi-Fi, associated) and are not loopback. Loopback is always there and leads
// nowhere, so it would only pad the signature; requiring a link means an unplugged cable or a dropped
// Wi-Fi counts as that interface leaving the path, as it does for traffic. The path is satisfied when the
// main routing table has a unicast default route, IPv4 or IPv6, through an available interface (or through
// a shared next hop, which names none) that the kernel does not mark as down. Default routes in other
// tables (policy routing, such as an engine's own) do not count.
//
// The monitor watches the network namespace of the thread that calls start(): both of its sockets are
// opened there.
#pragma once

#include "platform/NetworkPathMonitor.h"

#include <thread>

namespace kestrow::runner {

class NetlinkPathMonitor final : public NetworkPathMonitor {
public:
    NetlinkPathMonitor() = default;
    ~NetlinkPathMonitor() override;
    NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
    NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

    bool start(PathHandler handler) override;
    void stop() override;

private:
    void run();
    void closeSockets();

    PathHandler handler_;
    int events_ = -1; // subscribed to link, address and route changes
    int dumps_ = -1;  // asks for the full state, so replies never mix with notifications
    int wake_ = -1;   // eventfd that ends the thread
    std::thread thread_;
};

} // namespace kestrow::runner
