// Builds the configuration texts the connection controller hands to the native host.
#include "VpnConfigBuilder.h"

#include "AdBlockDomains.h"

#include <stdexcept>

namespace kestrow::VpnConfigBuilder {

namespace {

using json = nlohmann::ordered_json;

const json& requireField(const json& grant, const char* name) {
    const auto found = grant.find(name);
    if (found == grant.end())
        throw VpnConfigFailure();
    return *found;
}

std::string requireText(const json& grant, const char* name) {
    const json& value = requireField(grant, name);
    if (!value.is_string())
        throw VpnConfigFailure();
    return value.get<std::string>();
}

// A port sent as "443" or 443.0 is a backend fault; converting it would hide that from the user and
// hand the engine a port nobody checked.
json requireInteger(const json& grant, const char* name) {
    const json& value = requireField(grant, name);
    if (!value.is_number_integer())
        throw VpnConfigFailure();
    return value;
}

std::string optionalFlow(const json& grant) {
    const auto found = grant.find("flow");
    if (found == grant.end() || found->is_null())
        return VpnConfigBuilder::kDefaultFlow;
    if (!found->is_string())
        throw VpnConfigFailure();
    return found->get<std::string>();
}

// Built once: the list never changes and the connect path should not rebuild two hundred strings.
const json& adBlockList() {
    static const json list = [] {
        json domains = json::array();
        for (std::string_view domain : adBlockDomainSuffixes())
            domains.push_back(std::string(domain));
        return domains;
    }();
    return list;
}

QString encode(const json& config) {
    // The grant came through a JSON decoder, but a hand-made one might carry broken UTF-8; the engine
    // should get a replacement character rather than the controller an unexpected exception.
    return QString::fromStdString(config.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace

QString buildXrayConfig(const json& grant, bool adBlocking) {
    if (!grant.is_object())
        throw VpnConfigFailure();
    const std::string serverAddress = requireText(grant, "serverAddress");
    const json serverPort = requireInteger(grant, "serverPort");
    const std::string uuid = requireText(grant, "uuid");
    const std::string flow = optionalFlow(grant);
    const std::string sni = requireText(grant, "sni");
    const std::string publicKey = requireText(grant, "publicKey");
    const std::string shortId = requireText(grant, "shortId");

    json config = json::object();
    config["log"] = {{"level", "warn"}};

    json dns = json::object();
    dns["servers"] =
        json::array({{{"tag", "dns-remote"}, {"address", kDnsOverHttpsUrl}, {"detour", "proxy"}}});
    dns["rules"] = json::array();
    dns["final"] = "dns-remote";
    dns["strategy"] = "ipv4_only";
    config["dns"] = std::move(dns);

    config["inbounds"] = json::array({{{"type", "mixed"},
                                       {"tag", "mixed-in"},
                                       {"listen", "127.0.0.1"},
                                       {"listen_port", kLocalProxyPort}}});

    json proxy = json::object();
    proxy["type"] = "vless";
    proxy["tag"] = "proxy";
    proxy["server"] = serverAddress;
    proxy["server_port"] = serverPort;
    proxy["uuid"] = uuid;
    // An empty flow is how the backend asks for plain VLESS, which the engine spells as no key at all.
    if (!flow.empty())
        proxy["flow"] = flow;
    proxy["tls"] = {
        {"enabled", true},
        {"server_name", sni},
        {"utls", {{"enabled", true}, {"fingerprint", "chrome"}}},
        {"reality", {{"enabled", true}, {"public_key", publicKey}, {"short_id", shortId}}},
    };
    config["outbounds"] = json::array({
        std::move(proxy),
        {{"type", "direct"}, {"tag", "direct"}},
        {{"type", "block"}, {"tag", "block"}},
    });

    json rules = json::array({
        {{"port", 53}, {"action", "hijack-dns"}},
        {{"ip_is_private", true}, {"outbound", "direct"}},
    });
    if (adBlocking)
        rules.push_back({{"domain_suffix", adBlockList()}, {"outbound", "block"}});
    json route = json::object();
    route["rules"] = std::move(rules);
    route["final"] = "proxy";
    config["route"] = std::move(route);

    return encode(config);
}

QString buildNembraConfig(const json& profile) {
    if (!profile.is_object())
        throw VpnConfigFailure();
    json config = json::object();
    config["_kind"] = "nembra";
    for (const auto& [key, value] : profile.items())
        config[key] = value;
    return encode(config);
}

QString buildTunnelConfig(const ConnectionGrant& grant, bool adBlocking) {
    const json& terms = grant.terms;
    if (grant.node.protocol() == QStringLiteral("nembra")) {
        const auto profile = terms.find("config");
        if (profile == terms.end() || !profile->is_object() || !profile->contains("json"))
            throw std::runtime_error("NEMBRA node returned no client profile");
        return buildNembraConfig(profile->at("json"));
    }
    return buildXrayConfig(terms, adBlocking);
}

} // namespace kestrow::VpnConfigBuilder
