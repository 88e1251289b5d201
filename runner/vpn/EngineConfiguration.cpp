// Reading the application's configuration text and writing the engines' texts from it.
#include "EngineConfiguration.h"

#include <array>
#include <charconv>
#include <limits>

namespace kestrow::runner {

using nlohmann::ordered_json;

namespace {

// Engine configurations are a handful of levels deep; far deeper input would only exhaust the stack
// when written back out, so it is treated like any other text that is not a configuration.
constexpr int kMaxNesting = 128;

// An array or a bare number is refused like broken text, so callers can look up members without
// testing the root again.
std::optional<ordered_json> parseObject(const std::string& text) {
    bool tooDeep = false;
    ordered_json::parser_callback_t watchDepth = [&tooDeep](int depth, ordered_json::parse_event_t,
                                                            ordered_json&) {
        // Once set, the flag makes the callback refuse whatever follows. The flag is tested again
        // after parsing, because dropping the deep part could still leave a valid object around
        // it. Depth 128 passes, 129 does not.
        if (depth > kMaxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    // With exceptions off, broken text comes back as a discarded value, for which is_object() is
    // false.
    ordered_json parsed = ordered_json::parse(text, watchDepth, /*allow_exceptions=*/false);
    if (tooDeep || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<std::string> serialise(const ordered_json& value) {
    try {
        return value.dump();
    } catch (const ordered_json::exception&) {
        // Text that is not valid UTF-8 cannot be written as JSON.
        return std::nullopt;
    }
}

// The pointer leads into the object itself: it holds only while that object lives and the member
// is not replaced.
const ordered_json* member(const ordered_json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// One element of another type rejects the whole list, so [{}, 1] gives false, while an empty list
// passes.
bool isListOfObjects(const ordered_json* value) {
    if (value == nullptr || !value->is_array())
        return false;
    for (const auto& element : *value)
        if (!element.is_object())
            return false;
    return true;
}

// A JSON integer that fits a signed 64-bit value; floats, Booleans and text are not integers.
std::optional<std::int64_t> integerValue(const ordered_json* value) {
    if (value == nullptr || !value->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative numbers as unsigned, and reading a large one as signed would
    // make it negative: 9223372036854775808 is refused here.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return value->get<std::int64_t>();
}

// An optional "+" or "-", then ASCII digits only, within 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // from_chars understands "-" but not "+", so "+443" is parsed as "443" while "-5" is parsed
    // whole.
    std::string_view parsed = text.front() == '+' ? digits : text;
    std::int64_t result = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), result);
    // The characters are already known to be digits, so what fails here is a number too large or
    // too small for 64 bits.
    if (error != std::errc() || end != parsed.data() + parsed.size())
        return std::nullopt;
    return result;
}

bool isProxyOutbound(const ordered_json& outbound) {
    const ordered_json* type = member(outbound, "type");
    return type != nullptr && isProxyOutboundType(*type);
}

// A profile value that would break the one-setting-per-line format (and so could add settings of its
// own, such as a different SOCKS listener) is treated as if it were not text at all.
std::optional<std::string> profileText(const ordered_json& config, std::string_view key) {
    const ordered_json* value = member(config, key);
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // The explicit length of 3 makes the zero character part of the set; as a plain C string the
    // set would end before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return std::nullopt;
    return text;
}

// The default is "true": only the Boolean false gives "false", so a missing key or the text
// "false" still switches the setting on.
std::string boolText(const ordered_json& config, std::string_view key) {
    const ordered_json* value = member(config, key);
    return value != nullptr && value->is_boolean() && !value->get<bool>() ? "false" : "true";
}

// The value goes in as it is and must hold no line break; for texts from the configuration,
// profileText sees to that.
void addLine(std::string& profile, std::string_view name, std::string_view value) {
    profile.append(name).append(" = ").append(value).append("\n");
}

} // namespace

bool isProxyOutboundType(const ordered_json& type) {
    static constexpr std::array<std::string_view, 6> kProxyTypes = {"vless",       "vmess",    "trojan",
                                                                    "shadowsocks", "hysteria", "hysteria2"};
    if (!type.is_string())
        return false;
    // get_ref throws on a value of another type, so the is_string() test has to come first. The
    // comparison is exact: "VLESS" does not match.
    const auto& text = type.get_ref<const std::string&>();
    for (auto proxyType : kProxyTypes)
        if (text == proxyType)
            return true;
    return false;
}

bool isNembra(const std::string& config) {
    auto root = parseObject(config);
    if (!root)
        return false;
    const ordered_json* kind = member(*root, "_kind");
    return kind != nullptr && kind->is_string() && kind->get_ref<const std::string&>() == "nembra";
}

NembraServer splitNembraServer(std::string_view server) {
    // "vpn:8443" gives host "vpn" with 8443 for both ports. "vpn:abc" gives ping port 443 but
    // passes "abc" on to the profile. Plain "vpn" gives 443 twice, and plain "8443" gives host
    // "8443", ping port 8443 and profile port "443".
    auto colon = server.rfind(':');
    if (colon == std::string_view::npos)
        return {std::string(server), parseInteger(server).value_or(kDefaultServerPort),
                std::to_string(kDefaultServerPort)};
    auto portText = server.substr(colon + 1);
    return {std::string(server.substr(0, colon)), parseInteger(portText).value_or(kDefaultServerPort),
            std::string(portText)};
}

ServerTarget findServerTarget(const std::string& config, bool nembra) {
    auto root = parseObject(config);
    // An empty target leaves portForPing unset, so the caller's earlier port stays in force.
    if (!root)
        return {};
    if (nembra) {
        const ordered_json* server = member(*root, "server");
        // Both branches give a view, at most into root, which outlives the call; the split copies
        // what it keeps. A missing or non-text server is split as empty text, giving an empty host
        // and port 443.
        auto split =
            splitNembraServer(server != nullptr && server->is_string() ? server->get_ref<const std::string&>()
                                                                       : std::string_view());
        return {split.pingPort, split.host};
    }
    const ordered_json* outbounds = member(*root, "outbounds");
    if (!isListOfObjects(outbounds))
        return {};
    for (const auto& outbound : *outbounds) {
        if (!isProxyOutbound(outbound))
            continue;
        // Only the first proxy counts: a later one's server is never a fallback.
        ServerTarget target{integerValue(member(outbound, "server_port")).value_or(kDefaultServerPort), {}};
        const ordered_json* server = member(outbound, "server");
        // Without a usable "server" the target still carries the port, and the search ends here
        // with an empty host.
        if (server != nullptr && server->is_string())
            target.host = server->get<std::string>();
        return target;
    }
    return {};
}

std::optional<std::string> resolveServerIp(const std::string& config, bool nembra,
                                           const ServerResolver& resolver, std::int64_t& serverPortForPing) {
    auto target = findServerTarget(config, nembra);
    // The port is handed over before the host is tested, so it changes even when nothing can be
    // resolved.
    if (target.portForPing)
        serverPortForPing = *target.portForPing;
    if (target.host.empty())
        return std::nullopt;
    return resolver.resolveIpv4(target.host);
}

std::string replaceServerIp(const std::string& config, const std::string& serverIp) {
    auto root = parseObject(config);
    if (!root)
        return config;
    auto outbounds = root->find("outbounds");
    if (outbounds == root->end() || !isListOfObjects(&*outbounds))
        return config;
    // The assignment adds "server" where an outbound has none. Outbounds of other types stay
    // untouched, and ordered_json keeps the order of the existing keys.
    for (auto& outbound : *outbounds)
        if (isProxyOutbound(outbound))
            outbound["server"] = serverIp;
    return serialise(*root).value_or(config);
}

// Shared by the direct and the stealth configuration, so both bring up an interface with the
// address by which the tunnel is later found.
ordered_json tunnelInbound(const std::string& serverIp) {
    ordered_json inbound = ordered_json::object();
    inbound["type"] = "tun";
    inbound["tag"] = "tun-in";
    inbound["address"] = ordered_json::array({std::string(kTunnelAddress) + "/30"});
    inbound["mtu"] = 1500;
    inbound["auto_route"] = true;
    inbound["strict_route"] = false;
    inbound["stack"] = "gvisor";
    // A /32 covers just this one address. Without the exclusion, the connection that carries the
    // tunnel would itself be routed into the tunnel.
    inbound["inet4_route_exclude_address"] = ordered_json::array({serverIp + "/32"});
    return inbound;
}

std::string injectMacosTunConfig(const std::string& config, const std::string& serverIp,
                                 const std::vector<std::string>& excludedApps) {
    auto root = parseObject(config);
    if (!root)
        return config;

    // "mixed" is the application's own local proxy; the system tunnel takes its place.
    ordered_json inbounds = ordered_json::array();
    // Inbounds without a text "type" are kept. If the member is not a list of objects, it is
    // dropped whole and the tunnel is the sole inbound.
    if (const ordered_json* existing = member(*root, "inbounds"); isListOfObjects(existing))
        for (const auto& inbound : *existing) {
            const ordered_json* type = member(inbound, "type");
            if (type == nullptr || !type->is_string() || type->get_ref<const std::string&>() != "mixed")
                inbounds.push_back(inbound);
        }
    inbounds.push_back(tunnelInbound(serverIp));
    (*root)["inbounds"] = std::move(inbounds);

    // Working on a copy keeps the other route settings; a "route" of the wrong type is replaced by
    // a fresh object.
    ordered_json route = ordered_json::object();
    if (const ordered_json* existing = member(*root, "route"); existing != nullptr && existing->is_object())
        route = *existing;
    route["auto_detect_interface"] = true;

    ordered_json rules = ordered_json::array();
    // The doubled braces make an object: a list of string-keyed pairs becomes {"action": "sniff"},
    // not an array.
    rules.push_back({{"action", "sniff"}});
    if (!excludedApps.empty()) {
        // One rule holds all the names. It refers to an outbound tagged "direct", which the
        // application's configuration has to contain, as none is added here.
        ordered_json processRule = ordered_json::object();
        processRule["process_name"] = excludedApps;
        processRule["outbound"] = "direct";
        rules.push_back(std::move(processRule));
    }
    // The old rules are copied before route["rules"] is overwritten, because the pointer leads to
    // that same member. Two old rules and a list of excluded apps give four rules: sniff, apps,
    // then the old ones in their order.
    if (const ordered_json* existing = member(route, "rules"); isListOfObjects(existing))
        for (const auto& rule : *existing)
            rules.push_back(rule);
    route["rules"] = std::move(rules);
    (*root)["route"] = std::move(route);

    return serialise(*root).value_or(config);
}

std::string buildNembraProfile(const std::string& config, const std::string& serverIp) {
    // Unreadable text counts as an empty object, so the fixed lines are still written with their
    // defaults.
    const ordered_json root = parseObject(config).value_or(ordered_json::object());
    std::string profile;
    // The host name gives way to the resolved address and only the port text is kept: "vpn:8443"
    // becomes serverIp followed by ":8443".
    addLine(profile, "server",
            serverIp + ":" + splitNembraServer(profileText(root, "server").value_or("")).profilePort);
    addLine(profile, "socks", std::string(kNembraSocksHost) + ":" + std::to_string(kNembraSocksPort));
    addLine(profile, "server_pub", profileText(root, "server_pub").value_or(""));
    addLine(profile, "sni", profileText(root, "sni").value_or(""));
    addLine(profile, "suite", profileText(root, "suite").value_or("auto"));
    // Optional keys are left out when missing or empty, unlike "server_pub" and "sni" above, which
    // are written even without a value.
    for (std::string_view key : {"id_private", "id_public", "cert_pin"})
        if (auto value = profileText(root, key); value && !value->empty())
            addLine(profile, key, *value);
    addLine(profile, "utls", boolText(root, "utls"));
    addLine(profile, "quic", boolText(root, "quic"));
    for (std::string_view key : {"auth_key", "auth_base"})
        if (auto value = profileText(root, key); value && !value->empty())
            addLine(profile, key, *value);
    // Zero and negative numbers are written too; a number given as text, such as "30", leaves the
    // line out.
    if (auto window = integerValue(member(root, "auth_window_s")))
        addLine(profile, "auth_window_s", std::to_string(*window));
    return profile;
}

std::string buildNembraBridgeConfig(const std::string& serverIp) {
    ordered_json dnsServer = ordered_json::object();
    dnsServer["tag"] = "dns-remote";
    dnsServer["address"] = "https://1.1.1.1/dns-query";
    // "proxy" is the tag of the SOCKS outbound below; the detour and the route's "final" refer to
    // it by that name, so the three must change together.
    dnsServer["detour"] = "proxy";
    ordered_json dns = ordered_json::object();
    dns["servers"] = ordered_json::array({dnsServer});
    dns["final"] = "dns-remote";
    dns["strategy"] = "ipv4_only";

    ordered_json socks = ordered_json::object();
    socks["type"] = "socks";
    socks["tag"] = "proxy";
    // Host and port come from the same constants as the profile's "socks" line, so the bridge
    // connects where the client is told to listen.
    socks["server"] = kNembraSocksHost;
    socks["server_port"] = kNembraSocksPort;
    socks["version"] = "5";
    ordered_json direct = ordered_json::object();
    direct["type"] = "direct";
    direct["tag"] = "direct";
    ordered_json block = ordered_json::object();
    block["type"] = "block";
    block["tag"] = "block";

    ordered_json sniff = ordered_json::object();
    sniff["action"] = "sniff";
    ordered_json hijackDns = ordered_json::object();
    hijackDns["port"] = 53;
    hijackDns["action"] = "hijack-dns";
    ordered_json privateDirect = ordered_json::object();
    privateDirect["ip_is_private"] = true;
    privateDirect["outbound"] = "direct";
    ordered_json route = ordered_json::object();
    route["auto_detect_interface"] = true;
    // The order counts: port 53 comes before the private-address rule, so a query to a resolver in
    // the local network is hijacked instead of going direct.
    route["rules"] = ordered_json::array({sniff, hijackDns, privateDirect});
    route["final"] = "proxy";

    ordered_json bridge = ordered_json::object();
    bridge["log"] = {{"level", "warn"}};
    bridge["dns"] = std::move(dns);
    // The server address serves only as the route exclusion here; it keeps the stealth client's
    // own connection to the server out of the tunnel.
    bridge["inbounds"] = ordered_json::array({tunnelInbound(serverIp)});
    bridge["outbounds"] = ordered_json::array({socks, direct, block});
    bridge["route"] = std::move(route);
    return serialise(bridge).value_or("{}");
}

} // namespace kestrow::runner
