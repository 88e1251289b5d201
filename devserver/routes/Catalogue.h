// The devserver's server catalogue: a fixed set of nodes, each server offered once per protocol, plus one
// dedicated-address node. Every node is backed by a loopback listener, so probes and grants point at a
// socket that answers.
#pragma once

#include "ProbeListeners.h"
#include "core/Json.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

inline constexpr const char* protocolVlessReality = "vless_reality";
inline constexpr const char* protocolNembra = "nembra";

struct CatalogueNode {
    std::string id;
    // The machine the node runs on; the entries of one server differ only in protocol and port.
    std::string serverId;
    std::string name;
    std::string country;
    std::string countryName;
    std::string city;
    std::string protocol;
    double finalScore = 80;
    int currentConnections = 0;
    int maxConnections = 500;
    bool isFeatured = false;
    std::vector<std::string> tags;
    bool isDedicated = false;
    // Where probes and tunnels reach the node: a host for catalogue nodes, only an address for the
    // dedicated one (the client then probes the address). Both are loopback here.
    std::string hostname;
    std::string ipAddress;
    uint16_t port = 0;
    std::chrono::milliseconds answerDelay{0};
    // The server's public identity as its clients see it (base64url of 32 bytes) and what the camouflage
    // handshake presents.
    std::string publicKey;
    std::string shortId;
    std::string sni;
};

class Catalogue {
public:
    // Seeds the nodes and opens their listeners.
    Catalogue();

    // The shared catalogue, in the order it is offered (the first node is the recommended one).
    const std::vector<CatalogueNode>& nodes() const { return nodes_; }
    const std::vector<CatalogueNode>& dedicatedNodes() const { return dedicated_; }

    // Any node, dedicated included.
    const CatalogueNode* find(const std::string& id) const;
    // The entry of the same server that speaks the protocol, if the server offers it.
    const CatalogueNode* sibling(const CatalogueNode& node, const std::string& protocol) const;
    // The highest-scored shared node for the protocol, optionally outside a country.
    const CatalogueNode* best(const std::string& protocol, const std::string& avoidCountry = {}) const;

    static bool isKnownProtocol(const std::string& protocol);
    // The node as the catalogue endpoints list it.
    static json toJson(const CatalogueNode& node);

private:
    std::vector<CatalogueNode> nodes_;
    std::vector<CatalogueNode> dedicated_;
    std::optional<ProbeListeners> listeners_;
};

} // namespace devserver
