// Fuzz target for the host's engine configuration rewriter: any configuration text the backend could hand
// the application goes through the steps "connect" takes with it. Beyond surviving, the texts written must
// say what the steps promise: the proxy pinned to the resolved address, the system tunnel in place of the
// local proxy, and a stealth profile the helper accepts, since a profile it refuses is a connect that fails.
#include "helper/EngineConfigCheck.h"
#include "platform/ServerResolver.h"
#include "vpn/EngineConfiguration.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <netdb.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace kestrow::runner;
using nlohmann::ordered_json;

namespace {

// The system resolver restricted to literal addresses: the same getaddrinfo answers for those, while a
// name is never sent to DNS, which would make every run slow and no run repeatable.
class LiteralResolver final : public ServerResolver {
public:
    std::optional<std::string> resolveIpv4(const std::string& host) const override {
        if (host.empty() || host.find('\0') != std::string::npos)
            return std::nullopt;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* answers = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &answers) != 0 || answers == nullptr)
            return std::nullopt;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(answers->ai_addr);
        const bool written = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
        freeaddrinfo(answers);
        return written ? std::optional<std::string>(text) : std::nullopt;
    }
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "engine-config-fuzzer: %s\n%s\n", what, detail.c_str());
    __builtin_trap();
}

// Where a pass-through is allowed (text that is not a configuration) the output is the input itself.
ordered_json parsedOutput(const std::string& output, const std::string& input, const char* step) {
    ordered_json parsed = ordered_json::parse(output, nullptr, /*allow_exceptions=*/false);
    if (output != input && !parsed.is_object())
        fail(step, output);
    return parsed;
}

void checkReplacedServer(const std::string& config, const std::string& serverIp) {
    const std::string replaced = replaceServerIp(config, serverIp);
    parsedOutput(replaced, config, "the rewritten configuration is not an object:");
    const ServerTarget before = findServerTarget(config, false);
    const ServerTarget after = findServerTarget(replaced, false);
    if (before.portForPing && (after.host != serverIp || after.portForPing != before.portForPing))
        fail("the proxy is not pinned to the address:", replaced);
}

void checkTunnel(const std::string& config, const std::string& serverIp,
                 const std::vector<std::string>& excludedApps) {
    const std::string injected = injectMacosTunConfig(config, serverIp, excludedApps);
    const ordered_json root = parsedOutput(injected, config, "the tunnel configuration is not an object:");
    if (injected == config)
        return;
    int tunnels = 0;
    for (const auto& inbound : root.at("inbounds")) {
        if (inbound.value("type", ordered_json()) == "mixed")
            fail("the local proxy inbound is still there:", injected);
        if (inbound == tunnelInbound(serverIp))
            ++tunnels;
    }
    const auto& rules = root.at("route").at("rules");
    if (tunnels != 1 || rules.at(0) != ordered_json{{"action", "sniff"}} ||
        (!excludedApps.empty() && rules.at(1).at("process_name") != excludedApps))
        fail("the tunnel or its first rules are not as written:", injected);
}

void checkNembraProfile(const std::string& config, const std::string& serverIp) {
    const std::string profile = buildNembraProfile(config, serverIp);
    if (const std::string refusal = kestrow::helper::nembraProfileRefusal(profile); !refusal.empty())
        fail(("the helper refuses the profile: " + refusal).c_str(), profile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string config(reinterpret_cast<const char*>(data), size);
    static const LiteralResolver resolver;
    const bool nembra = isNembra(config);
    std::int64_t port = kDefaultServerPort;
    // An unresolved server ends the connect; the rewriting still runs, so a name never cuts it short.
    const std::string serverIp = resolveServerIp(config, nembra, resolver, port).value_or("203.0.113.7");
    if (nembra) {
        checkNembraProfile(config, serverIp);
    } else {
        checkReplacedServer(config, serverIp);
        checkTunnel(config, serverIp, {});
        checkTunnel(replaceServerIp(config, serverIp), serverIp, {"firefox", "ssh"});
    }
    return 0;
}
