/*
 * Generates steady background traffic from one worker thread and lets the test's thread
 * synchronise with it. The constructor returns only after the worker has reported whether its two
 * sockets are open. From then on only the worker touches those sockets, while callers and worker
 * meet through counters guarded by one mutex, with a condition variable for markers and one for
 * rounds. Answers are tallied in an atomic, so reading them takes no lock.
 */
#include "OutsideTraffic.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <sched.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::testing {

namespace {

using namespace std::chrono_literals;

sockaddr_in ipv4(const QString& address, quint16 port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    inet_pton(AF_INET, address.toUtf8().constData(), &result.sin_addr);
    return result;
}

sockaddr_in6 ipv6(const QString& address, quint16 port) {
    sockaddr_in6 result{};
    result.sin6_family = AF_INET6;
    result.sin6_port = htons(port);
    inet_pton(AF_INET6, address.toUtf8().constData(), &result.sin6_addr);
    return result;
}

// The size of `to` follows its type, so one body passes the right address length for both IPv4 and
// IPv6.
template <typename Address>
void sendTo(int fd, const Address& to, const void* payload, std::size_t length) {
    // Refused by the kill switch or without a route: tried again in the next round.
    [[maybe_unused]] const ssize_t sent =
        ::sendto(fd, payload, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// A query for the A record of "kestrow.test", as a stub resolver sends it.
constexpr unsigned char kDnsQuery[] = {0x4b, 0x57, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 7,    'k',  'e',  's',  't',  'r',  'o',  'w',
                                       4,    't',  'e',  's',  't',  0,    0x00, 0x01, 0x00, 0x01};
constexpr char kDatagram[] = "kestrow-outside-traffic";

} // namespace

OutsideTraffic::OutsideTraffic(const NetworkNamespace& client, const OutsideTargets& targets)
    : targets_(targets) {
    std::promise<bool> entered;
    std::future<bool> outcome = entered.get_future();
    // setns moves only the calling thread, so the test's own thread stays where it was. A socket
    // belongs to the namespace it was created in, hence both are opened after the move.
    thread_ = std::thread([this, path = ("/run/netns/" + client.name()).toUtf8(), &entered] {
        const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool inside = nsFd >= 0 && setns(nsFd, CLONE_NEWNET) == 0;
        if (nsFd >= 0)
            ::close(nsFd);
        const int world = inside ? ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        const int v6 = inside ? ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        entered.set_value(world >= 0 && v6 >= 0);
        if (world >= 0 && v6 >= 0)
            run(world, v6);
        for (int fd : {world, v6})
            if (fd >= 0)
                ::close(fd);
    });
    if (!outcome.get()) {
        // The destructor doesn't run when a constructor throws, and destroying a thread that is
        // still joinable would terminate the process.
        thread_.join();
        throw std::runtime_error("the traffic generator cannot run inside " + client.name().toStdString());
    }
}

OutsideTraffic::~OutsideTraffic() {
    stop_ = true;
    thread_.join();
}

// Requests are numbered, and one marker satisfies all those pending: with 2 sent and 4 wanted, a
// single datagram sets the sent count to 4 and wakes both callers.
void OutsideTraffic::sendMarker() {
    std::unique_lock lock(mutex_);
    const int wanted = ++markersWanted_;
    markerSent_.wait(lock, [&] { return markersSent_ >= wanted; });
}

// Counts from the current total: called at 120 with 30, it returns once 150 is reached, roughly
// 300 ms later.
void OutsideTraffic::awaitRounds(int count) {
    std::unique_lock lock(mutex_);
    const quint64 until = rounds_ + quint64(count);
    roundSent_.wait(lock, [&] { return rounds_ >= until; });
}

void OutsideTraffic::run(int world, int ipv6Socket) {
    const sockaddr_in worldAddress = ipv4(targets_.worldIpv4, targets_.worldPort);
    const sockaddr_in resolver = ipv4(targets_.resolverIpv4, 53);
    const sockaddr_in marker = ipv4(targets_.serverIpv4, targets_.markerPort);
    const sockaddr_in6 host = ipv6(targets_.hostIpv6, targets_.hostPort);
    char answer[512];
    while (!stop_) {
        sendTo(world, worldAddress, kDatagram, sizeof kDatagram);
        sendTo(world, resolver, kDnsQuery, sizeof kDnsQuery);
        sendTo(ipv6Socket, host, kDatagram, sizeof kDatagram);
        {
            const std::lock_guard lock(mutex_);
            ++rounds_;
            roundSent_.notify_all();
            if (markersSent_ < markersWanted_) {
                sendTo(world, marker, kDatagram, sizeof kDatagram);
                markersSent_ = markersWanted_;
                markerSent_.notify_all();
            }
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // The socket is non-blocking, so an empty queue returns -1 and ends the loop. Replies from
        // other senders, such as the resolver, are read and dropped.
        while (::recvfrom(world, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) >
               0) {
            if (from.sin_addr.s_addr == worldAddress.sin_addr.s_addr &&
                from.sin_port == worldAddress.sin_port)
                ++worldAnswers_;
            // recvfrom overwrites the length with the size it stored, so it is reset before the
            // next call.
            fromLength = sizeof from;
        }
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace kestrow::testing
