// Grants for the two protocols: flat fields for vless_reality, a client profile for nembra.
#include "ConnectionGrants.h"

#include "Keys.h"
#include "core/Crypto.h"

namespace devserver {
namespace {

// The host name wins; the dedicated node has none and falls back to its address.
std::string addressOf(const CatalogueNode& node) {
    return node.hostname.empty() ? node.ipAddress : node.hostname;
}

// How long a nembra authentication stamp stays acceptable to the server, in seconds.
constexpr int nembraAuthWindowSeconds = 300;

// Built from the entry node, the one the client dials. The identity pair and auth key are made
// anew here and not kept by this code, so the reply is the client's one chance to get them.
json nembraProfile(const CatalogueNode& entry) {
    const KeyPair identity = newX25519KeyPair();
    json profile = json::object();
    // Host and port share one string here, while the flat vless_reality grant sends them as two
    // members.
    profile["server"] = addressOf(entry) + ":" + std::to_string(entry.port);
    profile["server_pub"] = entry.publicKey;
    profile["sni"] = entry.sni;
    profile["suite"] = "auto";
    profile["id_private"] = identity.privateKey;
    profile["id_public"] = identity.publicKey;
    profile["utls"] = true;
    profile["quic"] = true;
    profile["auth_key"] = newSecretKey();
    profile["auth_window_s"] = nembraAuthWindowSeconds;
    return profile;
}

} // namespace

json connectionGrant(const std::string& connectionId, const CatalogueNode& exit, const CatalogueNode& entry) {
    json grant = json::object();
    grant["connectionId"] = connectionId;
    grant["nodeId"] = exit.id;
    grant["nodeName"] = exit.name;
    grant["nodeCountry"] = exit.country;
    grant["protocol"] = exit.protocol;
    // The exit's protocol decides the form, while address and keys come from the entry. Both nodes
    // must therefore speak the same protocol, which connect() ensures by choosing the entry with
    // exit->protocol.
    if (exit.protocol == protocolNembra) {
        grant["config"] = json{{"json", nembraProfile(entry)}};
    } else {
        grant["serverAddress"] = addressOf(entry);
        grant["serverPort"] = entry.port;
        grant["uuid"] = randomUuid();
        grant["flow"] = "xtls-rprx-vision";
        grant["sni"] = entry.sni;
        grant["publicKey"] = entry.publicKey;
        grant["shortId"] = entry.shortId;
    }
    // Compares addresses, not ids: both arguments must refer to the catalogue's own nodes, as a
    // copy of the exit would be reported as a second hop.
    if (&entry != &exit) {
        grant["multiHop"] = true;
        grant["entryNodeId"] = entry.id;
    }
    return grant;
}

} // namespace devserver
