// A stand-in for a real tunnel engine, for development and tests: it brings up a real TUN interface with
// the tunnel address, routes the outside world into it the way a real engine does, and answers ICMP echo
// and UDP so the interface's counters move both ways.
#pragma once

#include <string>

namespace kestrow::helper {

inline constexpr const char* kTunnelAddress = "172.19.34.1";

// Runs until SIGTERM or SIGINT; returns the process exit code. `serverIp` (canonical or empty) keeps a
// route through the previous default gateway, as a real engine keeps its server reachable.
int runSimulatedEngine(const std::string& serverIp);

} // namespace kestrow::helper
