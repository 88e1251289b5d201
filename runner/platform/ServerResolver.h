// Turns the VPN server's host name into the one IPv4 address the tunnel engines are given. Kept apart
// from the engine configuration because it is the only piece that asks the system, so tests can swap it.
#pragma once

#include <optional>
#include <string>

namespace kestrow::runner {

class ServerResolver {
public:
    virtual ~ServerResolver() = default;
    // The first IPv4 address of host in dotted-decimal text, or nullopt when there is none.
    virtual std::optional<std::string> resolveIpv4(const std::string& host) const = 0;
};

// Asks the system resolver (getaddrinfo); blocks for as long as the system takes to answer.
class SystemServerResolver final : public ServerResolver {
public:
    std::optional<std::string> resolveIpv4(const std::string& host) const override;
};

} // namespace kestrow::runner
