// The kill switch: one nftables table owned by the helper that lets out only loopback, the tunnel
// interface and the VPN server, both from this machine and from what it forwards for others.
#pragma once

#include <optional>
#include <string>

namespace kestrow::helper {

inline constexpr const char* kKillSwitchTable = "kestrow_killswitch";

struct KillSwitchRules {
    // Canonical IPv4 address the engine must still reach; empty when unknown.
    std::string serverIp;
    // Empty while the tunnel is not up yet: only loopback and the server get out then.
    std::string tunnelInterface;
};

// The nft script that replaces the table in one transaction, or removes it when `rules` is nullopt.
// Values must have been validated (canonicalIpv4, isPlainInterfaceName); invalid ones are left out.
std::string killSwitchScript(const std::optional<KillSwitchRules>& rules);
// Runs the script through `nft -f -`; false (logged) on failure.
bool applyKillSwitch(const std::optional<KillSwitchRules>& rules);
bool killSwitchPresent();

} // namespace kestrow::helper
