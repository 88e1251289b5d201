// The far end of the simulated engine's tunnel, on the server's address in a network namespace of a test:
// it answers the engine's keepalives, and answers the packets the engine carries to it the way the engine
// answers them when it has no server, sending the answers back through the tunnel. It hears only what the
// network delivers, so with the way to it gone the engine hears nothing back, as from a real server.
#pragma once

#include "NetworkNamespace.h"

#include <QString>
#include <atomic>
#include <thread>

namespace kestrow::testing {

class SimulatedTunnelServer {
public:
    // Listens on `address`:`port` (UDP) inside `ns`; throws when it cannot.
    SimulatedTunnelServer(const NetworkNamespace& ns, const QString& address, quint16 port);
    ~SimulatedTunnelServer();
    SimulatedTunnelServer(const SimulatedTunnelServer&) = delete;
    SimulatedTunnelServer& operator=(const SimulatedTunnelServer&) = delete;

    // Packets that came through the tunnel and were answered back through it.
    quint64 answered() const { return answered_; }

private:
    void serve(int socketFd);

    int stop_ = -1;
    std::atomic<quint64> answered_{0};
    std::thread thread_;
};

} // namespace kestrow::testing
