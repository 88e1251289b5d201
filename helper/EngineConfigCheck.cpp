// The engine's JSON reader matches member names without regard to case (folding even a few non-ASCII
// letters onto ASCII ones) and lets a repeated member merge into or replace the first, so a check that
// reads names differently could pass a listener the engine then opens. Names are therefore held to the
// lower-case ASCII the client writes, and a member repeated in one object is refused outright.
#include "EngineConfigCheck.h"

#include "Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

namespace kestrow::helper {

namespace {

using json = nlohmann::json;

// Deeper than any configuration the client writes; the walks below recurse no further than this.
constexpr int kMaxDepth = 32;
// Counts bytes and is inclusive: a name of exactly 64 characters passes isPlainName, one of 65
// does not.
constexpr std::size_t kMaxNameLength = 64;

const std::set<std::string_view> kTopLevel = {"log", "dns", "inbounds", "outbounds", "route"};
const std::set<std::string_view> kLog = {"level", "disabled", "timestamp"};
const std::set<std::string_view> kRoute = {"rules", "final", "auto_detect_interface"};
// The tun inbound is held to this list instead of the loopback test. "listen" is not in it, so a
// tun inbound that carries one is refused. An option newly written by the client has to be added
// here, or the whole configuration is turned down.
const std::set<std::string_view> kTun = {
    "type", "tag", "address", "mtu", "auto_route", "strict_route", "stack", "inet4_route_exclude_address"};
const std::set<std::string_view> kLocalProxyInbounds = {"socks", "http", "mixed"};
const std::set<std::string_view> kOutbounds = {"vless",     "vmess", "trojan", "shadowsocks", "hysteria",
                                               "hysteria2", "socks", "direct", "block"};
// Compared with the exact text before " = ", so a different case or an extra space makes a setting
// unknown.
const std::set<std::string_view> kNembraSettings = {
    "server",   "socks", "server_pub", "sni",      "suite",     "id_private",   "id_public",
    "cert_pin", "utls",  "quic",       "auth_key", "auth_base", "auth_window_s"};
// Words of a member name that make it name something on the file system.
const std::set<std::string_view> kFileWords = {"path", "paths",     "file",  "files",
                                               "dir",  "directory", "folder"};

// Either value is set and refusal is empty, or value is empty and refusal says why.
struct Parsed {
    std::optional<json> value;
    std::string refusal;
};

// Repeated members have to be caught while parsing, because the finished json object holds a name
// only once. The callback keeps one set of names per open object: {"a":{"b":1},"b":2} passes,
// since the inner set is popped before the outer "b" arrives, while {"a":1,"a":2} is refused.
Parsed parse(std::string_view text) {
    std::vector<std::set<std::string>> objects;
    std::string refusal;
    json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
        // nameRefusal recurses over the parsed value later, so this limit is what bounds its stack
        // use. The first refusal found is kept.
        if (depth > kMaxDepth && refusal.empty())
            refusal = "is nested too deeply";
        if (event == json::parse_event_t::object_start)
            objects.emplace_back();
        else if (event == json::parse_event_t::object_end && !objects.empty())
            objects.pop_back();
        else if (event == json::parse_event_t::key && !objects.empty() &&
                 !objects.back().insert(parsed.get<std::string>()).second && refusal.empty())
            refusal = "has a member twice in one object";
        // Returning false would drop the element from the result without stopping the parse, so
        // refusals travel through the captured string instead.
        return true;
    };
    json value = json::parse(text, watch, /*allow_exceptions=*/false);
    if (!refusal.empty())
        return {std::nullopt, refusal};
    // With exceptions off, a syntax error yields a discarded value, which is not an object either,
    // so broken text and a top-level array get the same refusal.
    if (!value.is_object())
        return {std::nullopt, "is not a JSON object"};
    return {std::move(value), {}};
}

// Explicit ranges keep the locale out of it, and bytes beyond ASCII fail them whether char is
// signed or not.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Looks for whole words between underscores: "cert_path" is split into "cert" and "path" and
// matches, while "profile" does not match although it contains "file". The two names tested first
// name a file without using such a word.
bool namesAFile(std::string_view name) {
    if (name == "output" || name == "netns")
        return true;
    while (!name.empty()) {
        const std::size_t underscore = name.find('_');
        if (kFileWords.contains(name.substr(0, underscore)))
            return true;
        // After the last word the view becomes empty, which ends the loop; a trailing underscore
        // does the same.
        name.remove_prefix(underscore == std::string_view::npos ? name.size() : underscore + 1);
    }
    return false;
}

// Walks objects and arrays depth first and returns the first refusal. Scalars end the recursion
// with an empty string, so values are never judged here. isPlainName has to come before
// namesAFile, because the latter's refusal quotes the name.
std::string nameRefusal(const json& value) {
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            if (!isPlainName(name))
                return "has a member name the client never writes";
            if (namesAFile(name))
                return "has the member \"" + name + "\", which names a file";
            if (std::string refusal = nameRefusal(member); !refusal.empty())
                return refusal;
        }
    } else if (value.is_array()) {
        for (const json& element : value)
            if (std::string refusal = nameRefusal(element); !refusal.empty())
                return refusal;
    }
    return {};
}

// Members of `object` outside `allowed`, named as `where` plus the member.
std::string membersRefusal(const json& object, const std::set<std::string_view>& allowed,
                           const std::string& where) {
    // The names quoted below have already passed nameRefusal for the whole configuration, so they
    // are short plain ASCII.
    if (!object.is_object())
        return where + " is not an object";
    for (const auto& [name, member] : object.items())
        if (!allowed.contains(name))
            return where + " has the member \"" + name + "\", which the client never writes";
    return {};
}

// A missing member and one that is not a string both give nullopt, so callers refuse a numeric
// "type" just like an absent one.
std::optional<std::string> textMember(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::string inboundsRefusal(const json& config) {
    const auto inbounds = config.find("inbounds");
    // A configuration without inbounds opens no listener, so there is nothing to refuse.
    if (inbounds == config.end())
        return {};
    if (!inbounds->is_array())
        return "inbounds is not a list";
    bool tunnel = false;
    for (std::size_t i = 0; i < inbounds->size(); ++i) {
        const json& inbound = (*inbounds)[i];
        const std::string where = "inbound " + std::to_string(i + 1);
        if (!inbound.is_object())
            return where + " is not an object";
        const std::optional<std::string> type = textMember(inbound, "type");
        // An empty optional compares unequal to "tun", so an inbound without a type falls through
        // to the next branch and is refused there.
        if (type == "tun") {
            if (tunnel)
                return "has more than one tun inbound";
            tunnel = true;
            if (std::string refusal = membersRefusal(inbound, kTun, "the tun inbound"); !refusal.empty())
                return refusal;
        } else if (!type || !kLocalProxyInbounds.contains(*type)) {
            return where + " is of a type the client never writes";
        } else if (!isLoopbackAddress(textMember(inbound, "listen").value_or(""))) {
            // Without "listen" the engine listens on every address.
            return where + " listens beyond loopback";
        }
    }
    return {};
}

// Outbounds are held to a list of types only; their member names were covered by nameRefusal, and
// their other values are not examined.
std::string outboundsRefusal(const json& config) {
    const auto outbounds = config.find("outbounds");
    if (outbounds == config.end())
        return {};
    if (!outbounds->is_array())
        return "outbounds is not a list";
    for (std::size_t i = 0; i < outbounds->size(); ++i) {
        const json& outbound = (*outbounds)[i];
        const std::string where = "outbound " + std::to_string(i + 1);
        if (!outbound.is_object())
            return where + " is not an object";
        const std::optional<std::string> type = textMember(outbound, "type");
        if (!type || !kOutbounds.contains(*type))
            return where + " is of a type the client never writes";
    }
    return {};
}

// "host:port" with a loopback host; an IPv6 host in brackets.
bool isLoopbackEndpoint(std::string_view endpoint) {
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:1080"
    // splits into "[::1]" and "1080", and the brackets are then removed to leave "::1".
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view host = endpoint.substr(0, colon);
    const std::string_view port = endpoint.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    return isLoopbackAddress(host);
}

} // namespace

// The order matters: parse bounds the depth and rules out repeated members, then nameRefusal
// clears every name, and only then do the checks by section look members up and quote their names.
std::string solvaneConfigRefusal(std::string_view text) {
    const Parsed parsed = parse(text);
    if (!parsed.value)
        return parsed.refusal;
    const json& config = *parsed.value;
    if (std::string refusal = nameRefusal(config); !refusal.empty())
        return refusal;
    for (const auto& [name, member] : config.items())
        if (!kTopLevel.contains(name))
            return "has the top-level member \"" + name + "\", which the client never writes";
    if (const auto log = config.find("log"); log != config.end())
        if (std::string refusal = membersRefusal(*log, kLog, "log"); !refusal.empty())
            return refusal;
    if (const auto route = config.find("route"); route != config.end())
        if (std::string refusal = membersRefusal(*route, kRoute, "route"); !refusal.empty())
            return refusal;
    if (const auto dns = config.find("dns"); dns != config.end() && !dns->is_object())
        return "dns is not an object";
    if (std::string refusal = inboundsRefusal(config); !refusal.empty())
        return refusal;
    return outboundsRefusal(config);
}

std::string nembraProfileRefusal(std::string_view text) {
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    // A reader that ends lines at either byte would see other settings than this loop does.
    if (text.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
        return "has a carriage return or a NUL byte";
    // The views point into the caller's text, which stays in place while remove_prefix only moves
    // the local view.
    std::set<std::string_view> seen;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return "does not end with a line feed";
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t equals = line.find(" = ");
        if (equals == std::string_view::npos)
            return "has a line that is not a setting";
        const std::string_view name = line.substr(0, equals);
        if (!kNembraSettings.contains(name))
            return "has a setting the client never writes";
        // Because a second "socks" ends here, the endpoint checked below is the only one in the
        // profile.
        if (!seen.insert(name).second)
            return "has the setting \"" + std::string(name) + "\" twice";
        if (name == "socks" && !isLoopbackEndpoint(line.substr(equals + 3)))
            return "offers its proxy beyond loopback";
    }
    // Empty text skips the loop and is refused here as well.
    return seen.contains("socks") ? std::string() : "has no socks setting";
}

} // namespace kestrow::helper
