// Turns the backend's connection grant into the one configuration text the native host is started with:
// the tunnel engine's own configuration for "vless_reality", or the stealth client's profile tagged with
// its kind for "nembra". Pure functions: the connection controller calls them between its backend call
// and the native "connect"/"switchServer", and the host parses the text again on its side.
#pragma once

#include "core/error/Failure.h"
#include "features/vpn/domain/ConnectionRepository.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace kestrow {

// A grant or profile field that is missing or of the wrong type. It is thrown rather than returned so
// that it lands in the same catch as the native host's errors inside the controller's connect and switch
// handlers; it already carries the message those handlers show for it.
class VpnConfigFailure : public Failure {
public:
    VpnConfigFailure()
        : Failure(Kind::Unknown, QStringLiteral("Connection failed. Please try again.")) {}
};

namespace VpnConfigBuilder {

// The resolver is addressed by IP so that name resolution never depends on a name being resolved first.
inline constexpr const char* kDnsOverHttpsUrl = "https://1.1.1.1/dns-query";
inline constexpr const char* kDefaultFlow = "xtls-rprx-vision";
inline constexpr int kLocalProxyPort = 10809;

// Compact JSON text. Reads serverAddress, serverPort (an integer, never converted from text or a
// fraction), uuid, sni, publicKey and shortId, all required, and flow (absent or null gives kDefaultFlow,
// "" drops the key) from the top level of grant; every other field is ignored. adBlocking appends the rule
// that sends the built-in ad and tracker domains to the block outbound. Throws VpnConfigFailure when grant
// is not an object, a required field is missing or any of the seven is of another type.
QString buildXrayConfig(const nlohmann::ordered_json& grant, bool adBlocking);

// Compact JSON text: "_kind":"nembra" first, then every key of profile in its order (a "_kind" of the
// profile's own replaces the value in place). Throws VpnConfigFailure when profile is not an object.
QString buildNembraConfig(const nlohmann::ordered_json& profile);

// The configuration for the granted protocol: buildNembraConfig of the terms' "config"."json" for "nembra",
// buildXrayConfig of the terms for any other. Throws std::runtime_error when a "nembra" grant carries no
// such profile, VpnConfigFailure as those two do.
QString buildTunnelConfig(const ConnectionGrant& grant, bool adBlocking);

} // namespace VpnConfigBuilder
} // namespace kestrow
