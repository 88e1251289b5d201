// How the simulated engine carries its tunnel to the server: one message per UDP datagram, a type byte
// and, for data, one whole IP packet after it. The server answers a keepalive with a keepalive, so an
// engine that hears nothing for a while knows its way to the server is gone. There is no encryption: the
// engine only takes messages whose source is the server's address and port, which is enough for a
// stand-in that runs in test networks.
#pragma once

namespace kestrow::helper::wire {

inline constexpr unsigned char kKeepalive = 1;
inline constexpr unsigned char kData = 2;

} // namespace kestrow::helper::wire
