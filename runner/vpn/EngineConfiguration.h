// Turns the configuration text the application sends with "connect" and "switchServer" into the texts
// the tunnel engines are started with: the tunnel engine's own configuration with the server pinned to
// one IPv4 address and the system tunnel added, or the stealth client's line-based profile together with
// the bridge that carries the tunnel into the client's local SOCKS5 proxy.
//
// Nothing here throws or reports failure: text that cannot be read or written back comes out as it went
// in, and values of the wrong type fall back to their defaults, so the caller always has something to
// write (or, for the server address, a plain "none").
#pragma once

#include "platform/ServerResolver.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::runner {

// The address of the engine's tunnel interface: it tells ours from other tunnels.
inline constexpr std::string_view kTunnelAddress = "172.19.34.1";
inline constexpr std::string_view kNembraSocksHost = "127.0.0.1";
inline constexpr std::int64_t kNembraSocksPort = 10809;
inline constexpr std::int64_t kDefaultServerPort = 443;

// True for the outbound types that carry traffic to the VPN server ("vless", "vmess", "trojan",
// "shadowsocks", "hysteria", "hysteria2"); false for anything else, including non-text values.
bool isProxyOutboundType(const nlohmann::ordered_json& type);

// True only for a JSON object whose "_kind" is the text "nembra".
bool isNembra(const std::string& config);

// A stealth server written as "host:port". The two ports differ on purpose: latency probes need a number,
// while the profile passes on whatever text followed the last colon.
struct NembraServer {
    std::string host;        // before the last ':', or all of it without one
    std::int64_t pingPort;   // the integer after the last ':' (or the whole text without one), else 443
    std::string profilePort; // the text after the last ':', or "443" without one
};
NembraServer splitNembraServer(std::string_view server);

// Where the server is, before any name resolution.
struct ServerTarget {
    // Set whenever the port used for latency probes is to change, even if no host is found afterwards.
    std::optional<std::int64_t> portForPing;
    std::string host; // empty when there is nothing to resolve
};
ServerTarget findServerTarget(const std::string& config, bool nembra);

// The server's IPv4 address, or nullopt when the configuration names none or it does not resolve.
// serverPortForPing is updated as findServerTarget says, whether or not an address is found.
std::optional<std::string> resolveServerIp(const std::string& config, bool nembra,
                                           const ServerResolver& resolver, std::int64_t& serverPortForPing);

// Points every proxy outbound at serverIp so the engine never resolves the name itself.
std::string replaceServerIp(const std::string& config, const std::string& serverIp);

// The system tunnel inbound; traffic to serverIp stays outside the tunnel.
nlohmann::ordered_json tunnelInbound(const std::string& serverIp);

// Replaces the application's local proxy inbound with the system tunnel and makes sniffing the first
// route rule, followed by a rule sending excludedApps (process names) around the tunnel when there are any.
// The name keeps the one the connect sequence gives this step on every platform, so both read alike; the
// inbound it writes is the engine's own TUN inbound, which Linux uses unchanged.
std::string injectMacosTunConfig(const std::string& config, const std::string& serverIp,
                                 const std::vector<std::string>& excludedApps);

// The stealth client's profile: "name = value" lines, each ended by a line feed.
std::string buildNembraProfile(const std::string& config, const std::string& serverIp);

// The tunnel engine's configuration for the stealth case: everything from the tunnel into the client's
// SOCKS5 proxy, private addresses direct, name resolution over HTTPS through the proxy.
std::string buildNembraBridgeConfig(const std::string& serverIp);

} // namespace kestrow::runner
