// The seeded catalogue and its lookups.
#include "Catalogue.h"

#include "Keys.h"
#include "core/Crypto.h"

#include <algorithm>
#include <iterator>

namespace devserver {
namespace {

using std::chrono::milliseconds;

// One physical machine. The entries are filled by position, so the order of these fields must
// match the order of the values in seededServers() and dedicatedServer.
struct Server {
    const char* id;
    const char* name;
    const char* country;
    const char* countryName;
    const char* city;
    double score;
    int connections;
    int capacity;
    bool featured;
    std::vector<std::string> tags;
    // Roughly what a round trip from central Europe would take, so the probes rank the nodes sensibly.
    milliseconds delay;
};

// Listed best first: the client takes the first node as the recommended one.
const std::vector<Server>& seededServers() {
    // Built once, on the first call, and handed out by reference. The scores fall from 96 to 79
    // down the list, which keeps its first entry equal to what best() picks; a new server belongs
    // where its score puts it.
    static const std::vector<Server> servers{
        {"de-fra-1",
         "Frankfurt 1",
         "DE",
         "Germany",
         "Frankfurt",
         96,
         212,
         800,
         true,
         {"p2p"},
         milliseconds(12)},
        {"nl-ams-1",
         "Amsterdam 1",
         "NL",
         "Netherlands",
         "Amsterdam",
         94,
         180,
         800,
         true,
         {"p2p"},
         milliseconds(9)},
        {"ch-zrh-1",
         "Zurich 1",
         "CH",
         "Switzerland",
         "Zurich",
         92,
         96,
         500,
         false,
         {"privacy"},
         milliseconds(15)},
        {"gb-lon-1",
         "London 1",
         "GB",
         "United Kingdom",
         "London",
         91,
         344,
         800,
         false,
         {"streaming"},
         milliseconds(18)},
        {"fr-par-1", "Paris 1", "FR", "France", "Paris", 89, 150, 500, false, {}, milliseconds(16)},
        {"se-sto-1",
         "Stockholm 1",
         "SE",
         "Sweden",
         "Stockholm",
         88,
         61,
         500,
         false,
         {"privacy"},
         milliseconds(27)},
        {"us-nyc-1",
         "New York 1",
         "US",
         "United States",
         "New York",
         87,
         455,
         1000,
         true,
         {"streaming"},
         milliseconds(78)},
        {"ca-tor-1", "Toronto 1", "CA", "Canada", "Toronto", 85, 120, 500, false, {}, milliseconds(84)},
        {"jp-tyo-1", "Tokyo 1", "JP", "Japan", "Tokyo", 84, 230, 500, false, {"gaming"}, milliseconds(112)},
        {"sg-sin-1",
         "Singapore 1",
         "SG",
         "Singapore",
         "Singapore",
         83,
         275,
         500,
         false,
         {},
         milliseconds(104)},
        {"br-sao-1", "Sao Paulo 1", "BR", "Brazil", "Sao Paulo", 80, 88, 300, false, {}, milliseconds(118)},
        {"au-syd-1", "Sydney 1", "AU", "Australia", "Sydney", 79, 67, 300, false, {}, milliseconds(120)},
    };
    return servers;
}

// The dedicated-address server: its own address, one protocol, and no host name.
const Server dedicatedServer{
    "dip-de-fra-1", "Dedicated IP Frankfurt", "DE", "Germany", "Frankfurt", 98, 0, 1, false,
    {"dedicated"},  milliseconds(11)};

// What the camouflage handshake names; the devserver's own domain, so nothing real is impersonated.
constexpr const char* camouflageName = "assets.kestrow.dev";

// Turns one server into the entry for one protocol. The node id is the server id plus a suffix, so
// "de-fra-1" becomes "de-fra-1-vless" or "de-fra-1-nembra", while serverId stays "de-fra-1" for
// both; sibling() relies on that. Ids are the same on every start, so a connection record stored
// earlier still finds its node.
CatalogueNode makeNode(const Server& server, const std::string& protocol) {
    CatalogueNode node;
    node.id = std::string(server.id) + (protocol == protocolNembra ? "-nembra" : "-vless");
    node.serverId = server.id;
    node.name = server.name;
    node.country = server.country;
    node.countryName = server.countryName;
    node.city = server.city;
    node.protocol = protocol;
    node.finalScore = server.score;
    node.currentConnections = server.connections;
    node.maxConnections = server.capacity;
    node.isFeatured = server.featured;
    node.tags = server.tags;
    node.hostname = "127.0.0.1";
    node.answerDelay = server.delay;
    // Only the public half is kept, and each entry gets its own pair, so the two entries of one
    // server carry different keys, and the keys change with every start.
    node.publicKey = newX25519KeyPair().publicKey;
    node.shortId = randomHex(4);
    node.sni = camouflageName;
    return node;
}

} // namespace

// Runs in two stages: first all nodes are created without a port, then the listeners are opened
// and their ports written back. The two vectors are not changed afterwards, so the pointers that
// find(), sibling() and best() return stay valid as long as the catalogue lives.
Catalogue::Catalogue() {
    for (const auto& server : seededServers()) {
        nodes_.push_back(makeNode(server, protocolVlessReality));
        nodes_.push_back(makeNode(server, protocolNembra));
    }
    // Starts as an ordinary vless_reality node and then swaps the host name for an address. Having
    // no nembra entry, this server makes sibling() return null for that protocol.
    auto dedicated = makeNode(dedicatedServer, protocolVlessReality);
    dedicated.isDedicated = true;
    dedicated.hostname.clear();
    dedicated.ipAddress = "127.0.0.1";
    dedicated_.push_back(std::move(dedicated));

    // One delay per node, shared nodes first and the dedicated one last: 12 servers times 2
    // protocols plus 1 gives 25.
    std::vector<milliseconds> delays;
    for (const auto* list : {&nodes_, &dedicated_})
        for (const auto& node : *list)
            delays.push_back(node.answerDelay);
    listeners_.emplace(delays);
    // Must walk the lists in the same order as the loop that gathered the delays, since only the
    // position ties a node to its listener. Index 0 is de-fra-1-vless, 1 is de-fra-1-nembra and 24
    // the dedicated node.
    std::size_t index = 0;
    for (auto* list : {&nodes_, &dedicated_})
        for (auto& node : *list)
            node.port = listeners_->port(index++);
}

// Exact match on the node id, not the server id: "de-fra-1" alone finds nothing. Null means no
// such node.
const CatalogueNode* Catalogue::find(const std::string& id) const {
    for (const auto* list : {&nodes_, &dedicated_}) {
        const auto found =
            std::find_if(list->begin(), list->end(), [&](const auto& node) { return node.id == id; });
        if (found != list->end())
            return &*found;
    }
    return nullptr;
}

// May return the very node passed in, when it already speaks the protocol. From de-fra-1-vless,
// asking for nembra gives de-fra-1-nembra.
const CatalogueNode* Catalogue::sibling(const CatalogueNode& node, const std::string& protocol) const {
    for (const auto* list : {&nodes_, &dedicated_}) {
        const auto found = std::find_if(list->begin(), list->end(), [&](const auto& candidate) {
            return candidate.serverId == node.serverId && candidate.protocol == protocol;
        });
        if (found != list->end())
            return &*found;
    }
    return nullptr;
}

// Looks at shared nodes only, so the dedicated one is not picked despite its score of 98. For
// vless_reality it gives de-fra-1-vless (96), and with "DE" avoided nl-ams-1-vless (94). The
// default empty country matches no node and so excludes none. Null if nothing is left.
const CatalogueNode* Catalogue::best(const std::string& protocol, const std::string& avoidCountry) const {
    const CatalogueNode* chosen = nullptr;
    for (const auto& node : nodes_) {
        if (node.protocol != protocol || node.country == avoidCountry)
            continue;
        // A strict comparison, so of two equal scores the one listed first wins.
        if (!chosen || node.finalScore > chosen->finalScore)
            chosen = &node;
    }
    return chosen;
}

bool Catalogue::isKnownProtocol(const std::string& protocol) {
    return protocol == protocolVlessReality || protocol == protocolNembra;
}

// Leaves out the key, short id and handshake name, which a client gets only through a connection
// grant.
json Catalogue::toJson(const CatalogueNode& node) {
    json value = json::object();
    value["id"] = node.id;
    value["name"] = node.name;
    value["country"] = node.country;
    value["countryName"] = node.countryName;
    value["city"] = node.city;
    value["protocol"] = node.protocol;
    value["finalScore"] = node.finalScore;
    value["currentConnections"] = node.currentConnections;
    value["maxConnections"] = node.maxConnections;
    value["isFeatured"] = node.isFeatured;
    value["tags"] = node.tags;
    // An address member is present only when it is set: shared nodes show a hostname, the
    // dedicated node an ipAddress.
    if (!node.hostname.empty())
        value["hostname"] = node.hostname;
    value["port"] = node.port;
    value["isDedicated"] = node.isDedicated;
    if (!node.ipAddress.empty())
        value["ipAddress"] = node.ipAddress;
    return value;
}

} // namespace devserver
