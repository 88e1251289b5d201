// What a user's machine keeps sending while the tunnel comes and goes, from a thread inside the client's
// namespace: UDP to an address out in the world, DNS queries to the local network's resolver, and UDP over
// IPv6 to a host of the local network. Every 10 ms one of each, whatever state the network is in.
#pragma once

#include "NetworkNamespace.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrow::testing {

struct OutsideTargets {
    QString worldIpv4;
    quint16 worldPort = 0;
    QString resolverIpv4;
    QString hostIpv6;
    quint16 hostPort = 0;
    // Markers go here (UDP); the kill switch lets the server's address through.
    QString serverIpv4;
    quint16 markerPort = 0;
};

class OutsideTraffic {
public:
    // Starts sending at once; throws when the thread cannot enter the namespace.
    OutsideTraffic(const NetworkNamespace& client, const OutsideTargets& targets);
    ~OutsideTraffic();
    OutsideTraffic(const OutsideTraffic&) = delete;
    OutsideTraffic& operator=(const OutsideTraffic&) = delete;

    // Answers to the world datagrams that came back: only the tunnel's server answers them.
    quint64 worldAnswers() const { return worldAnswers_; }
    // Has a marker sent right after the next round, and returns once it is sent: a network that counts the
    // marker has seen the rounds before it too.
    void sendMarker();
    // Returns once this many more rounds have gone out: a window in which any leak would have shown.
    void awaitRounds(int count);

private:
    void run(int world, int ipv6);

    OutsideTargets targets_;
    std::atomic<bool> stop_{false};
    std::atomic<quint64> worldAnswers_{0};
    std::mutex mutex_;
    std::condition_variable markerSent_;
    int markersWanted_ = 0;
    int markersSent_ = 0;
    quint64 rounds_ = 0;
    std::condition_variable roundSent_;
    std::thread thread_;
};

} // namespace kestrow::testing
