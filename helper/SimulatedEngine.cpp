// TUN set-up through plain ioctls, so the engine needs no other program. One poll loop serves the tunnel
// interface, the way to the server and the routing table's change notifications.
#include "SimulatedEngine.h"

#include "EngineRoutes.h"
#include "Log.h"
#include "NetworkChanges.h"
#include "PacketAnswer.h"
#include "TunnelWire.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kestrow::helper {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A keepalive a second, and three seconds without any answer mean the server is out of reach: long
// enough for a busy machine or a lost datagram, short enough to report a dead tunnel within seconds.
constexpr auto kKeepaliveInterval = 1s;
constexpr auto kServerSilenceLimit = 3s;
// Answering locally, the route to the server is looked at this often too, for a change notification lost
// to a full socket buffer.
constexpr int kRouteCheckMs = 1000;

// Creates a TUN interface, gives it an address and routes, then loops reading packets, turning
// each one it can answer into its reply in the same buffer and writing it back. The order of the
// set-up matters: the interface must be up before routes can point at it, and the host route to
// the server goes in before the two wide routes capture the rest. A signal handler sets this flag,
// which ends the loop and leads to the clean-up. Addresses are kept in network byte order
// throughout.
volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) {
    stopRequested = 1;
}

bool configureInterface(int socketFd, const std::string& name) {
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    in_addr address{};
    inet_pton(AF_INET, kTunnelAddress, &address);
    request.ifr_addr = ipv4SocketAddress(address.s_addr);
    if (ioctl(socketFd, SIOCSIFADDR, &request) != 0) {
        logErrno("cannot set the tunnel address");
        return false;
    }
    request.ifr_netmask = ipv4SocketAddress(htonl(0xfffffffc));
    if (ioctl(socketFd, SIOCSIFNETMASK, &request) != 0) {
        logErrno("cannot set the tunnel netmask");
        return false;
    }
    if (ioctl(socketFd, SIOCGIFFLAGS, &request) != 0) {
        logErrno("cannot read the tunnel flags");
        return false;
    }
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(socketFd, SIOCSIFFLAGS, &request) != 0) {
        logErrno("cannot bring the tunnel up");
        return false;
    }
    return true;
}

int answerLocally(int tun, ServerRoute* route, int changes) {
    unsigned char packet[65536];
    while (!stopRequested) {
        pollfd fds[2] = {{tun, POLLIN, 0}, {changes, POLLIN, 0}};
        const int ready = poll(fds, 2, kRouteCheckMs);
        if (ready < 0)
            continue;
        if (fds[1].revents & POLLIN)
            drainNetworkChanges(changes);
        if (route && (ready == 0 || (fds[1].revents & POLLIN)))
            route->follow();
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t n = ::read(tun, packet, sizeof packet);
        if (n > 0 && turnIntoAnswer(packet, std::size_t(n))) [[maybe_unused]]
            ssize_t written = ::write(tun, packet, std::size_t(n));
    }
    return 0;
}

class ServerLink {
public:
    ServerLink(int socketFd, in_addr_t server, std::uint16_t port)
        : fd_(socketFd) {
        server_.sin_family = AF_INET;
        server_.sin_addr.s_addr = server;
        server_.sin_port = htons(port);
    }

    int fd() const { return fd_; }

    void send(unsigned char type, const unsigned char* packet = nullptr, std::size_t length = 0) {
        iovec parts[2] = {{&type, 1}, {const_cast<unsigned char*>(packet), length}};
        msghdr message{};
        message.msg_name = &server_;
        message.msg_namelen = sizeof server_;
        message.msg_iov = parts;
        message.msg_iovlen = length > 0 ? 2 : 1;
        [[maybe_unused]] const ssize_t sent = ::sendmsg(fd_, &message, 0);
    }

    // With no route to the server outside the tunnel, the engine's own datagrams take the tunnel's routes
    // and come back out of the interface; carried again, they would circle for ever.
    bool isOwnDatagram(const unsigned char* packet, std::size_t length) const {
        if (length < 28 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP)
            return false;
        const std::size_t headerLength = std::size_t(packet[0] & 0x0f) * 4;
        if (length < headerLength + 8)
            return false;
        return std::memcmp(packet + 16, &server_.sin_addr.s_addr, 4) == 0 &&
               std::memcmp(packet + headerLength + 2, &server_.sin_port, 2) == 0;
    }

    // The next message from the server: its length, 0 when none is waiting. Datagrams from anywhere else
    // are dropped.
    std::size_t receive() {
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd_, message_, sizeof message_, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                return 0;
            if (n > 0 && from.sin_addr.s_addr == server_.sin_addr.s_addr && from.sin_port == server_.sin_port)
                return std::size_t(n);
        }
    }
    const unsigned char* message() const { return message_; }

private:
    int fd_;
    sockaddr_in server_{};
    unsigned char message_[1 + 65536];
};

int carryToServer(int tun, ServerRoute& route, int changes, ServerLink& server) {
    unsigned char packet[65536];
    Clock::time_point lastHeard = Clock::now();
    Clock::time_point nextKeepalive = lastHeard;
    while (!stopRequested) {
        const Clock::time_point now = Clock::now();
        if (now - lastHeard > kServerSilenceLimit) {
            logLine("the server has stopped answering");
            return kServerLostExitStatus;
        }
        if (now >= nextKeepalive) {
            // Also catches a change notification lost to a full socket buffer.
            route.follow();
            server.send(wire::kKeepalive);
            nextKeepalive = now + kKeepaliveInterval;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextKeepalive - now);
        pollfd fds[3] = {{tun, POLLIN, 0}, {server.fd(), POLLIN, 0}, {changes, POLLIN, 0}};
        const int ready = poll(fds, 3, int(wait.count()));
        if (ready < 0)
            continue;
        // On a new way to the server, the server hears at once where the engine is now.
        if (fds[2].revents & POLLIN) {
            drainNetworkChanges(changes);
            if (route.follow())
                nextKeepalive = Clock::now();
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(tun, packet, sizeof packet);
            if (n > 0 && !server.isOwnDatagram(packet, std::size_t(n)))
                server.send(wire::kData, packet, std::size_t(n));
        }
        if (fds[1].revents & POLLIN) {
            while (const std::size_t n = server.receive()) {
                lastHeard = Clock::now();
                if (server.message()[0] == wire::kData && n > 1) [[maybe_unused]]
                    ssize_t written = ::write(tun, server.message() + 1, n - 1);
            }
        }
    }
    return 0;
}

} // namespace

int runSimulatedEngine(const SimulatedEngineOptions& options) {
    setLogName("kestrow-helperd simulated engine");
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    in_addr server{};
    const bool hasServer =
        !options.serverIp.empty() && inet_pton(AF_INET, options.serverIp.c_str(), &server) == 1;
    if (options.serverPort && !hasServer) {
        logLine("cannot carry the tunnel without the server's address");
        return 1;
    }

    const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (tun < 0) {
        logErrno("cannot open /dev/net/tun");
        return 1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, "tun%d", IFNAMSIZ - 1);
    if (ioctl(tun, TUNSETIFF, &request) != 0) {
        logErrno("cannot create the tunnel interface");
        return 1;
    }
    const std::string name = request.ifr_name;
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0 || !configureInterface(control, name))
        return 1;

    // Subscribed before the first look at the table, so no change in between goes unseen.
    const int changes = openNetworkChanges(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE);
    std::optional<ServerRoute> route;
    if (hasServer) {
        route.emplace(control, server.s_addr);
        route->follow();
    }
    if (!routeEverythingInto(control, name)) {
        logErrno("cannot route into the tunnel");
        return 1;
    }
    logLine("tunnel " + name + " up");

    int status = 0;
    if (options.serverPort) {
        const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (udp < 0) {
            logErrno("cannot open the socket to the server");
            return 1;
        }
        ServerLink link(udp, server.s_addr, *options.serverPort);
        status = carryToServer(tun, *route, changes, link);
        ::close(udp);
    } else {
        status = answerLocally(tun, route ? &*route : nullptr, changes);
    }
    route.reset();
    if (changes >= 0)
        ::close(changes);
    ::close(tun);
    ::close(control);
    return status;
}

} // namespace kestrow::helper
