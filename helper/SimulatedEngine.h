// A stand-in for a real tunnel engine, for development and tests: it brings up a real TUN interface with
// the tunnel address and routes the outside world into it the way a real engine does. Without a server
// port it answers ICMP echo and UDP itself, so the interface's counters move both ways on a machine with
// no network at all; with one, it carries the tunnel's packets in UDP to the server, which answers them,
// and gives up when the server stops answering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrow::helper {

inline constexpr const char* kTunnelAddress = "172.19.34.1";

// The engine's exit status when it heard nothing from the server for three seconds: its way to the
// server is gone (the network went away, or the server did). The daemon then reports the tunnel down.
inline constexpr int kServerLostExitStatus = 3;

struct SimulatedEngineOptions {
    // Canonical address, or empty. The engine keeps a host route to it through the current default
    // gateway, as a real engine keeps its server reachable.
    std::string serverIp;
    // Where the server takes the tunnel; nullopt to answer locally instead.
    std::optional<std::uint16_t> serverPort;
};

// Runs until SIGTERM or SIGINT (exit status 0), or until the server is lost; returns the exit status.
int runSimulatedEngine(const SimulatedEngineOptions& options);

} // namespace kestrow::helper
