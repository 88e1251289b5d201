// The routing table is read from /proc/net/route, which the engine's unprivileged user can read.
#include "EngineRoutes.h"

#include "Log.h"

#include <cstring>
#include <fstream>
#include <net/route.h>
#include <sstream>
#include <sys/ioctl.h>
#include <vector>

namespace kestrow::helper {

namespace {

// All ones read the same in either byte order, so no htonl is needed.
constexpr in_addr_t kHostMask = 0xffffffff;

struct RouteEntry {
    ServerRoute::Gateway gateway;
    in_addr_t destination = 0;
    in_addr_t mask = 0;
};

// The main table's IPv4 routes; /proc/net/route prints addresses as the raw network-order words.
std::vector<RouteEntry> readRoutes() {
    std::vector<RouteEntry> routes;
    std::ifstream table("/proc/net/route");
    std::string line;
    // The first line holds the column headings.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface;
        unsigned long destination = 0, gateway = 0, mask = 0;
        unsigned flags = 0;
        int refcount, use, metric;
        // Addresses and flags are printed in hexadecimal but the three counters between them in
        // decimal, so the base has to switch back and forth.
        fields >> interface >> std::hex >> destination >> gateway >> flags >> std::dec >> refcount >> use >>
            metric >> std::hex >> mask;
        // A line that did not parse in full, or a route that is not up, is left out.
        if (!fields || !(flags & RTF_UP))
            continue;
        routes.push_back({{interface, (flags & RTF_GATEWAY) ? in_addr_t(gateway) : 0},
                          in_addr_t(destination),
                          in_addr_t(mask)});
    }
    return routes;
}

// The default route outside the tunnel: one through a gateway on an interface that is no tunnel.
std::optional<ServerRoute::Gateway> defaultGateway(const std::vector<RouteEntry>& routes) {
    for (const RouteEntry& route : routes)
        if (route.destination == 0 && route.mask == 0 && route.gateway.address != 0 &&
            route.gateway.interface.rfind("tun", 0) != 0)
            return route.gateway;
    return std::nullopt;
}

// A gateway address of 0 in the result means a route straight onto the interface, which is not the
// same as nullopt, no route at all.
std::optional<ServerRoute::Gateway> hostRoute(const std::vector<RouteEntry>& routes, in_addr_t host) {
    for (const RouteEntry& route : routes)
        if (route.destination == host && route.mask == kHostMask)
            return route.gateway;
    return std::nullopt;
}

// Adds or deletes one route, as `request` says; a `gateway` of 0 makes it a plain interface route.
bool changeRoute(int socketFd, unsigned long request, in_addr_t destination, in_addr_t mask,
                 in_addr_t gateway, const std::string& device) {
    rtentry route{};
    route.rt_dst = ipv4SocketAddress(destination);
    route.rt_genmask = ipv4SocketAddress(mask);
    route.rt_flags = RTF_UP;
    if (gateway != 0) {
        route.rt_gateway = ipv4SocketAddress(gateway);
        route.rt_flags |= RTF_GATEWAY;
    }
    if (mask == kHostMask)
        route.rt_flags |= RTF_HOST;
    // rt_dev is a non-const pointer, so it gets a copy that lives until the ioctl returns.
    std::string name = device;
    route.rt_dev = name.data();
    return ioctl(socketFd, request, &route) == 0;
}

} // namespace

sockaddr ipv4SocketAddress(in_addr_t networkOrder) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrder;
    sockaddr result{};
    std::memcpy(&result, &address, sizeof address);
    return result;
}

// 0x80000000 serves both as the /1 mask and as the start of the upper half, 128.0.0.0.
bool routeEverythingInto(int socketFd, const std::string& device) {
    return changeRoute(socketFd, SIOCADDRT, 0, htonl(0x80000000), 0, device) &&
           changeRoute(socketFd, SIOCADDRT, htonl(0x80000000), htonl(0x80000000), 0, device);
}

ServerRoute::ServerRoute(int socketFd, in_addr_t server)
    : socketFd_(socketFd)
    , server_(server) {}

ServerRoute::~ServerRoute() {
    if (made_)
        changeRoute(socketFd_, SIOCDELRT, server_, kHostMask, made_->address, made_->interface);
}

bool ServerRoute::follow() {
    const std::vector<RouteEntry> routes = readRoutes();
    const std::optional<Gateway> wanted = defaultGateway(routes);
    // One left by an engine that was killed counts as this engine's own.
    const std::optional<Gateway> present = hostRoute(routes, server_);
    if (present == wanted)
        return false;
    if (present)
        changeRoute(socketFd_, SIOCDELRT, server_, kHostMask, present->address, present->interface);
    // Cleared before the add, so that made_, which the destructor acts on, is set here only after
    // an add succeeded.
    made_.reset();
    if (wanted && changeRoute(socketFd_, SIOCADDRT, server_, kHostMask, wanted->address, wanted->interface))
        made_ = wanted;
    else if (wanted)
        logErrno("cannot route to the server through " + wanted->interface);
    return true;
}

} // namespace kestrow::helper
