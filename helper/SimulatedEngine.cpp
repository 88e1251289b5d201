// TUN set-up through plain ioctls, so the engine needs no other program. Replies are the received packet
// with source and destination swapped, which keeps UDP checksums valid without recomputing them.
#include "SimulatedEngine.h"

#include "Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::helper {

namespace {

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

// The ioctl structures hold a generic sockaddr, so the IPv4 form is copied into one of the same
// size instead of being accessed through a cast pointer. `text` must be a valid address, as the
// result of inet_pton is not checked.
sockaddr makeAddress(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    sockaddr result{};
    std::memcpy(&result, &address, sizeof address);
    return result;
}

sockaddr makeAddress(in_addr_t networkOrder) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrder;
    sockaddr result{};
    std::memcpy(&result, &address, sizeof address);
    return result;
}

bool configureInterface(int socketFd, const std::string& name) {
    ifreq request{};
    // The structure starts zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    request.ifr_addr = makeAddress(kTunnelAddress);
    if (ioctl(socketFd, SIOCSIFADDR, &request) != 0) {
        logErrno("cannot set the tunnel address");
        return false;
    }
    request.ifr_netmask = makeAddress("255.255.255.252");
    if (ioctl(socketFd, SIOCSIFNETMASK, &request) != 0) {
        logErrno("cannot set the tunnel netmask");
        return false;
    }
    // Address, netmask and flags share one union in ifreq. Reading the flags replaces the netmask
    // bytes and keeps the flags the interface already has.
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

// `address` is in network byte order, ready for sockaddr_in.
struct Gateway {
    std::string interface;
    in_addr_t address = 0;
};

// The default route as it is before the tunnel takes over, from this namespace's routing table.
std::optional<Gateway> defaultGateway() {
    std::ifstream table("/proc/net/route");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface;
        unsigned long destination = 0, gateway = 0, mask = 0;
        unsigned flags = 0;
        int refcount, use, metric;
        fields >> interface >> std::hex >> destination >> gateway >> flags >> std::dec >> refcount >> use >>
            metric >> std::hex >> mask;
        // Destination 0 with mask 0 is a default route. The first match wins, whatever its metric,
        // and tun interfaces are passed over so that another tunnel is not taken for the way out.
        if (fields && destination == 0 && mask == 0 && (flags & RTF_GATEWAY) &&
            interface.rfind("tun", 0) != 0)
            return Gateway{interface, in_addr_t(gateway)};
    }
    return std::nullopt;
}

// Adds or deletes a route, depending on `request`. Without a gateway the destination is reached
// directly through the device. Deleting needs the same values that were used for adding.
bool changeRoute(int socketFd, unsigned long request, in_addr_t destination, in_addr_t mask,
                 const std::optional<in_addr_t>& gateway, const std::string& device) {
    rtentry route{};
    route.rt_dst = makeAddress(destination);
    route.rt_genmask = makeAddress(mask);
    route.rt_flags = RTF_UP;
    if (gateway) {
        route.rt_gateway = makeAddress(*gateway);
        route.rt_flags |= RTF_GATEWAY;
    }
    // All bits set reads the same in either byte order. Such a mask names a single host, which the
    // kernel expects to see flagged.
    if (mask == 0xffffffff)
        route.rt_flags |= RTF_HOST;
    // rt_dev is a pointer to non-const characters, so it gets a local copy that lives until the
    // ioctl returns.
    std::string name = device;
    route.rt_dev = name.data();
    return ioctl(socketFd, request, &route) == 0;
}

// The Internet checksum: big-endian 16-bit words are added, carries folded back in and the result
// inverted. For the bytes 12 34 00 01 the sum is 0x1235 and the result 0xedca.
std::uint16_t checksum(const unsigned char* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (length & 1)
        sum += std::uint32_t(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

// Turns a received IPv4 packet into its answer in place; false when there is nothing to answer.
bool makeReply(unsigned char* packet, std::size_t length) {
    if (length < 20 || (packet[0] >> 4) != 4)
        return false;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes. The 8 bytes required
    // after the header cover an ICMP echo or UDP header.
    const std::size_t headerLength = std::size_t(packet[0] & 0x0f) * 4;
    if (headerLength < 20 || length < headerLength + 8)
        return false;
    unsigned char* payload = packet + headerLength;
    const unsigned char protocol = packet[9];
    if (protocol == IPPROTO_ICMP) {
        // Type 8 is an echo request and type 0 its reply. Other ICMP messages get no answer.
        if (payload[0] != 8)
            return false;
        payload[0] = 0;
        // The checksum field must be zero while the sum is computed. ICMP needs a new sum because
        // its type changed.
        payload[2] = payload[3] = 0;
        const std::uint16_t sum = checksum(payload, length - headerLength);
        payload[2] = std::uint8_t(sum >> 8);
        payload[3] = std::uint8_t(sum & 0xff);
    } else if (protocol == IPPROTO_UDP) {
        // Swaps the source and destination ports, so the payload returns to the socket that sent
        // it.
        for (int i = 0; i < 2; ++i)
            std::swap(payload[i], payload[2 + i]);
    } else {
        return false;
    }
    // Bytes 12 to 15 are the source address and 16 to 19 the destination. The header checksum
    // stays valid too, since a sum does not depend on the order of its words.
    for (int i = 0; i < 4; ++i)
        std::swap(packet[12 + i], packet[16 + i]);
    return true;
}

} // namespace

int runSimulatedEngine(const std::string& serverIp) {
    setLogName("kestrow-helperd simulated engine");
    // No SA_RESTART is set, and poll() returns with EINTR after a handler anyway, so the loop gets
    // to test stopRequested.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (tun < 0) {
        logErrno("cannot open /dev/net/tun");
        return 1;
    }
    ifreq request{};
    // IFF_NO_PI drops the four-byte prefix, so packet[0] is the first byte of the IP header as
    // makeReply() expects.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, "tun%d", IFNAMSIZ - 1);
    if (ioctl(tun, TUNSETIFF, &request) != 0) {
        logErrno("cannot create the tunnel interface");
        return 1;
    }
    // The kernel has replaced the %d with a free number and written the resulting name back.
    const std::string name = request.ifr_name;
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0 || !configureInterface(control, name))
        return 1;

    std::optional<Gateway> serverRoute;
    in_addr server{};
    if (!serverIp.empty() && inet_pton(AF_INET, serverIp.c_str(), &server) == 1) {
        // The route is remembered only if adding it succeeded. A missing gateway or an already
        // existing route is no error, and clean-up then leaves the routing table's entry alone.
        if (const auto gateway = defaultGateway();
            gateway &&
            changeRoute(control, SIOCADDRT, server.s_addr, 0xffffffff, gateway->address, gateway->interface))
            serverRoute = gateway;
    }
    // Two halves of the address space, more specific than any default route, as real engines do.
    if (!changeRoute(control, SIOCADDRT, 0, htonl(0x80000000), std::nullopt, name) ||
        !changeRoute(control, SIOCADDRT, htonl(0x80000000), htonl(0x80000000), std::nullopt, name)) {
        logErrno("cannot route into the tunnel");
        return 1;
    }
    logLine("tunnel " + name + " up");

    unsigned char packet[65536];
    while (!stopRequested) {
        pollfd waiting{tun, POLLIN, 0};
        if (poll(&waiting, 1, -1) < 0)
            continue;
        const ssize_t n = ::read(tun, packet, sizeof packet);
        if (n > 0 && makeReply(packet, std::size_t(n))) [[maybe_unused]]
            ssize_t written = ::write(tun, packet, std::size_t(n));
    }
    // This route runs over another interface and would outlast the tunnel. The two wide routes
    // vanish with the TUN interface once its descriptor closes.
    if (serverRoute)
        changeRoute(control, SIOCDELRT, server.s_addr, 0xffffffff, serverRoute->address,
                    serverRoute->interface);
    ::close(tun);
    ::close(control);
    return 0;
}

} // namespace kestrow::helper
