// Interfaces from getifaddrs(); counters from /sys/class/net/<name>/statistics (64-bit on Linux).
#pragma once

#include "platform/NetworkInterfaces.h"

namespace kestrow::runner {

class LinuxNetworkInterfaces : public NetworkInterfaces {
public:
    std::optional<QString> findTunnel(const QString& ipv4Address) const override;
    std::optional<ByteCounters> counters(const QString& interfaceName) const override;
};

} // namespace kestrow::runner
