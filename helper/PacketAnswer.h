// The answer the simulated tunnel gives to what is sent into it: ICMP echo requests get their reply and UDP
// datagrams come back to their sender, so a tunnel's counters move both ways. The simulated engine answers
// this way when it has no server, and the tests' stand-in server the same way at the far end of the tunnel.
#pragma once

#include <cstddef>

namespace kestrow::helper {

// Turns a received IPv4 packet into its answer in place: source and destination swapped, which keeps UDP
// checksums valid without recomputing them. False when there is nothing to answer.
bool turnIntoAnswer(unsigned char* packet, std::size_t length);

} // namespace kestrow::helper
