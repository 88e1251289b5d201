// The routes of the simulated engine, set through plain ioctls so it needs no other program: the two
// halves of the address space into the tunnel, and a host route that keeps the server reachable outside
// the tunnel on whatever default gateway the machine has at the moment.
#pragma once

#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace kestrow::helper {

sockaddr ipv4SocketAddress(in_addr_t networkOrder);

// 0.0.0.0/1 and 128.0.0.0/1 into `device`: more specific than any default route, as real engines do.
bool routeEverythingInto(int socketFd, const std::string& device);

class ServerRoute {
public:
    // `socketFd` is an AF_INET socket for the route ioctls and must outlive this object.
    ServerRoute(int socketFd, in_addr_t server);
    // Removes the route it made.
    ~ServerRoute();
    ServerRoute(const ServerRoute&) = delete;
    ServerRoute& operator=(const ServerRoute&) = delete;

    // Puts the host route onto the current default gateway outside the tunnel, or leaves none while there
    // is no such gateway. A network that went away takes its routes with it, and one that comes back (or
    // another one) brings a new gateway: calling this after each change keeps the server reachable.
    // True when the route changed.
    bool follow();

    struct Gateway {
        std::string interface;
        // Network order; 0 for a route without a gateway.
        in_addr_t address = 0;
        bool operator==(const Gateway&) const = default;
    };

private:
    int socketFd_;
    in_addr_t server_;
    std::optional<Gateway> made_;
};

} // namespace kestrow::helper
