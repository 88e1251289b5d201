// The machine's network interfaces as the VPN host needs them: finding the tunnel and reading its
// byte counters.
#pragma once

#include <QString>
#include <optional>

namespace kestrow::runner {

struct ByteCounters {
    quint64 received = 0;
    quint64 sent = 0;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;

    // The first interface whose name starts with kTunnelInterfacePrefix and that carries this IPv4 address.
    virtual std::optional<QString> findTunnel(const QString& ipv4Address) const = 0;
    virtual std::optional<ByteCounters> counters(const QString& interfaceName) const = 0;
};

} // namespace kestrow::runner
