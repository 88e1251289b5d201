// How the tunnel engine's interface is told from the machine's other interfaces by its name; the
// address it carries tells ours from other tunnels.
#pragma once

#include <string_view>

namespace kestrow::runner {

// macOS names tunnel devices "utun<n>", which is where the host's "utun" wording comes from; Linux's
// TUN devices are "tun<n>".
#if defined(__APPLE__)
inline constexpr std::string_view kTunnelInterfacePrefix = "utun";
#else
inline constexpr std::string_view kTunnelInterfacePrefix = "tun";
#endif

} // namespace kestrow::runner
