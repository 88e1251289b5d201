// Notifications only say that something changed; the path is always read whole from link and route dumps,
// so a lost or overflowing notification can never leave a stale path behind.
#include "platform/linux/NetlinkPathMonitor.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrow::runner {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One change (an interface coming up, a DHCP lease) arrives as several notifications within a few
// milliseconds; reading the path after each would report half-made states.
constexpr auto kQuietGap = 20ms;
// A burst that keeps going is still reported this soon after it began.
constexpr auto kLongestDelay = 100ms;
// A dump that failed is tried again after this long even without a new notification.
constexpr auto kRetryDelay = 500ms;
// Never wait on the kernel forever, or stopping could hang.
constexpr timeval kDumpTimeout{1, 0};
// Counts only dumps interrupted by a change. When the last try is interrupted too, the read fails
// and run() tries again later.
constexpr int kDumpAttempts = 3;

// One reading of the network, compared as a whole to decide whether there is anything to report.
// readPath() sorts names, because the order of a QHash is arbitrary and the same interfaces could
// otherwise look like a change.
struct Path {
    QStringList names;
    bool satisfied = false;
    bool operator==(const Path&) const = default;
};

struct Interface {
    QString name;
    bool available = false;
};

bool isAvailable(unsigned flags) {
    return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

// Asks the kernel for full listings over one socket, one request at a time. The sequence number
// grows with each request, so within one Dumper the replies to different requests can be told
// apart.
class Dumper {
public:
    explicit Dumper(int fd)
        : fd_(fd)
        , buffer_(64 * 1024) {}

    // Calls visit for every message of one complete dump. False when the kernel refused the request, a
    // reply was lost or the dump was interrupted by a change (then it is asked for again).
    template <typename Request, typename Visit>
    bool dump(std::uint16_t type, const Request& body, Visit&& visit) {
        for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
            // Messages are held back until the dump is known to be complete, so visit never sees
            // entries from an attempt that is then discarded. Each attempt starts with an empty
            // list.
            std::vector<std::vector<char>> messages;
            bool interrupted = false;
            // A refusal or a receive error ends the dump at once; only an interruption is worth
            // asking again immediately.
            if (!collect(type, body, messages, interrupted))
                return false;
            if (interrupted)
                continue;
            for (const auto& message : messages)
                visit(reinterpret_cast<const nlmsghdr*>(message.data()));
            return true;
        }
        return false;
    }

private:
    template <typename Request>
    bool collect(std::uint16_t type, const Request& body, std::vector<std::vector<char>>& messages,
                 bool& interrupted) {
        struct {
            nlmsghdr header;
            Request body;
        } request{};
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(Request));
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++sequence_;
        request.body = body;
        // nl_pid stays 0, which addresses the kernel.
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) < 0)
            return false;
        for (;;) {
            sockaddr_nl from{};
            socklen_t fromLength = sizeof from;
            const ssize_t received = ::recvfrom(fd_, buffer_.data(), buffer_.size(), 0,
                                                reinterpret_cast<sockaddr*>(&from), &fromLength);
            // The receive timeout set in start() also arrives here as an error, so a silent kernel
            // ends the dump instead of blocking the thread.
            if (received < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Port id 0 is the kernel's own; datagrams from other processes are ignored.
            if (from.nl_pid != 0)
                continue;
            int length = int(received);
            for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer_.data()); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_seq != sequence_)
                    continue; // a late reply to an earlier, abandoned dump
                // Tested before the message type, because the flag can also sit on the closing
                // NLMSG_DONE, where returning first would miss it.
                if (header->nlmsg_flags & NLM_F_DUMP_INTR)
                    interrupted = true;
                if (header->nlmsg_type == NLMSG_DONE)
                    return true;
                if (header->nlmsg_type == NLMSG_ERROR)
                    return false;
                // Copied out because the next recvfrom() overwrites the buffer.
                const auto* bytes = reinterpret_cast<const char*>(header);
                messages.emplace_back(bytes, bytes + header->nlmsg_len);
            }
        }
    }

    int fd_;
    std::uint32_t sequence_ = 0;
    std::vector<char> buffer_;
};

// Fills the map by interface index, the form in which routes refer to interfaces. Must run before
// leadsOut() is used.
bool readInterfaces(Dumper& dumper, QHash<int, Interface>& interfaces) {
    ifinfomsg request{};
    request.ifi_family = AF_UNSPEC;
    return dumper.dump(RTM_GETLINK, request, [&](const nlmsghdr* header) {
        if (header->nlmsg_type != RTM_NEWLINK || header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
            return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
        int length = int(IFLA_PAYLOAD(header));
        for (auto* attribute = IFLA_RTA(info); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type != IFLA_IFNAME)
                continue;
            const auto* text = static_cast<const char*>(RTA_DATA(attribute));
            // The name normally ends in a NUL inside the payload; strnlen() drops it and stays
            // within the attribute if there is none.
            interfaces.insert(info->ifi_index, {QString::fromLocal8Bit(
                                                    text, qsizetype(::strnlen(text, RTA_PAYLOAD(attribute)))),
                                                isAvailable(info->ifi_flags)});
        }
    });
}

// Tells whether one route message is a default route of the main table that traffic can currently
// leave through.
bool leadsOut(const nlmsghdr* header, const QHash<int, Interface>& interfaces) {
    if (header->nlmsg_type != RTM_NEWROUTE || header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return false;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    // A destination length of 0 matches every address, which makes it a default route. The type
    // test leaves out routes that reject or discard traffic, and cloned entries are cached copies
    // rather than configured routes.
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || (route->rtm_flags & RTM_F_CLONED))
        return false;
    constexpr unsigned kDownFlags = RTNH_F_DEAD | RTNH_F_LINKDOWN;
    // An index that is not in the map yields a default Interface, which is not available. An
    // interface that appeared after the link dump therefore does not count in this reading.
    const auto usable = [&](int index, unsigned flags) {
        return !(flags & kDownFlags) && interfaces.value(index).available;
    };
    // This header field has only 8 bits. A table numbered 1000 does not fit, so the 32-bit
    // RTA_TABLE attribute replaces the value when it is present.
    std::uint32_t table = route->rtm_table;
    std::optional<int> outputInterface;
    bool anyNextHopUsable = false;
    bool multipath = false;
    int length = int(RTM_PAYLOAD(header));
    for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == RTA_TABLE && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t)) {
            std::memcpy(&table, RTA_DATA(attribute), sizeof table);
        } else if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
            int index = 0;
            std::memcpy(&index, RTA_DATA(attribute), sizeof index);
            outputInterface = index;
        } else if (attribute->rta_type == RTA_MULTIPATH) {
            multipath = true;
            int left = int(RTA_PAYLOAD(attribute));
            // Each hop's length is checked against both its minimum and the bytes left, so the
            // loop moves forward and stays inside the attribute. One usable hop is enough for the
            // whole route.
            for (auto* hop = static_cast<const rtnexthop*>(RTA_DATA(attribute));
                 left >= int(sizeof(rtnexthop)) && hop->rtnh_len >= sizeof(rtnexthop) &&
                 hop->rtnh_len <= left;
                 left -= RTNH_ALIGN(hop->rtnh_len), hop = RTNH_NEXT(hop))
                anyNextHopUsable = anyNextHopUsable || usable(hop->rtnh_ifindex, hop->rtnh_flags);
        }
    }
    // Checked only after the loop, since RTA_TABLE may come after the other attributes.
    if (table != RT_TABLE_MAIN)
        return false;
    if (multipath)
        return anyNextHopUsable;
    if (outputInterface)
        return usable(*outputInterface, route->rtm_flags);
    // With neither an interface nor a list of hops, the route's own flags are all there is to
    // judge by.
    return !(route->rtm_flags & kDownFlags);
}

// Takes one reading: links first, then routes judged against them. Nothing means that a dump
// failed, which differs from an empty, unsatisfied path: run() keeps its last report and retries.
std::optional<Path> readPath(int fd) {
    Dumper dumper(fd);
    QHash<int, Interface> interfaces;
    if (!readInterfaces(dumper, interfaces))
        return std::nullopt;
    Path path;
    for (const Interface& interface : std::as_const(interfaces))
        if (interface.available)
            path.names << interface.name;
    path.names.sort();
    for (const unsigned char family : {AF_INET, AF_INET6}) {
        rtmsg request{};
        request.rtm_family = family;
        bool found = false;
        if (!dumper.dump(RTM_GETROUTE, request,
                         [&](const nlmsghdr* header) { found = found || leadsOut(header, interfaces); }))
            return std::nullopt;
        // One default route of either family is enough, so a match in IPv4 saves the IPv6 dump.
        if (found) {
            path.satisfied = true;
            break;
        }
    }
    return path;
}

// Opens a netlink socket subscribed to the given multicast groups; with 0 it receives no
// notifications. Returns -1 on failure and leaves nothing open.
int openRouteSocket(unsigned groups) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    // nl_pid is left 0 so that the kernel picks a unique port id, which lets one process hold both
    // sockets.
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Woken { Stop, Notified, TimedOut };

// Waits for a notification, the stop signal or the limit; without a limit it waits indefinitely.
// Stop is tested first and so wins over pending notifications. The eventfd is never read, so once
// written it makes every later wait return Stop as well. A failing poll() also counts as Stop,
// which keeps the thread from spinning.
Woken waitFor(int events, int wake, std::optional<std::chrono::milliseconds> limit) {
    pollfd fds[2] = {{wake, POLLIN, 0}, {events, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, limit ? int(std::max<long long>(limit->count(), 0)) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[0].revents || (fds[1].revents & POLLNVAL))
            return Woken::Stop;
        return ready == 0 ? Woken::TimedOut : Woken::Notified;
    }
}

// Empties the notification socket. An overflow (ENOBUFS) only means notifications were lost, which the
// full read that follows makes up for.
void drain(int events) {
    // The contents are thrown away, as only the arrival matters. The loop ends when recv() finds
    // nothing waiting.
    char buffer[8192];
    while (::recv(events, buffer, sizeof buffer, MSG_DONTWAIT) >= 0 || errno == EINTR || errno == ENOBUFS) {
    }
}

} // namespace

NetlinkPathMonitor::~NetlinkPathMonitor() {
    stop();
}

// May be called repeatedly or without a start. It must not be called from the handler, which runs
// on the very thread that is joined here. The descriptors are closed after the join, because the
// thread uses them until it ends.
void NetlinkPathMonitor::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    closeSockets();
}

void NetlinkPathMonitor::closeSockets() {
    // Setting each descriptor to -1 makes a second call harmless and keeps a reused number from
    // being closed by mistake.
    for (int* fd : {&events_, &dumps_, &wake_})
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
}

// Returns false when already started, given an empty handler, or unable to open a descriptor.
// After stop() it can be started again.
bool NetlinkPathMonitor::start(PathHandler handler) {
    if (thread_.joinable() || !handler)
        return false;
    // Subscribing before the first read means no change between that read and the first wait goes unseen.
    events_ = openRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE);
    dumps_ = openRouteSocket(0);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (events_ < 0 || dumps_ < 0 || wake_ < 0) {
        closeSockets();
        return false;
    }
    ::setsockopt(dumps_, SOL_SOCKET, SO_RCVTIMEO, &kDumpTimeout, sizeof kDumpTimeout);
    // Room for a burst of notifications, such as a whole routing table coming up at once.
    const int bufferSize = 1 << 20;
    ::setsockopt(events_, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    // Set before the thread exists, because run() reads the handler and the descriptors without a
    // lock.
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
    return true;
}

// The thread's loop: read, report a difference, wait, let the burst settle, read again. The
// handler is called on this thread. As nothing has been reported at first, the first successful
// reading is passed on even when it is empty and unsatisfied.
void NetlinkPathMonitor::run() {
    std::optional<Path> reported;
    bool stale = true;
    for (;;) {
        if (stale) {
            if (const std::optional<Path> path = readPath(dumps_)) {
                stale = false;
                if (path != reported) {
                    // Recorded before the call, so a handler that throws is not called again for
                    // the same path.
                    reported = path;
                    try {
                        handler_(path->names, path->satisfied);
                    } catch (...) {
                        // The handler's failure must not end the monitoring.
                    }
                }
            }
        }
        // A current path can wait without a limit. After a failed read stale is still true, so the
        // wait ends after kRetryDelay at the latest and the path is read again.
        const Woken woken = waitFor(
            events_, wake_, stale ? std::optional<std::chrono::milliseconds>(kRetryDelay) : std::nullopt);
        if (woken == Woken::Stop)
            return;
        if (woken == Woken::TimedOut)
            continue;
        drain(events_);
        stale = true;
        // Notifications at 0, 10 and 25 ms end the burst at 45 ms, after 20 quiet ones. If they
        // keep coming every 10 ms, the deadline ends it at 100 ms.
        const auto deadline = Clock::now() + kLongestDelay;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                break;
            const Woken more = waitFor(events_, wake_, std::min<std::chrono::milliseconds>(kQuietGap, left));
            if (more == Woken::Stop)
                return;
            if (more == Woken::TimedOut)
                break;
            drain(events_);
        }
    }
}

} // namespace kestrow::runner
