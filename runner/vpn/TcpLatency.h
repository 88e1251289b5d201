// How long a TCP connect to the server takes: the latency figure of the statistics.
#pragma once

#include <QString>

namespace kestrow::runner {

// Milliseconds of one IPv4 connect, bounded by a 3 s send time-out; below 2 ms counts as 1. When no
// socket can be made or the connect fails, `previous` comes back unchanged.
int tcpLatencyMs(const QString& host, int port, int previous);

} // namespace kestrow::runner
