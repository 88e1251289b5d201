// Connection records and their endpoints. A record lives from connect until it is ended or goes a whole
// idle timeout without a heartbeat; expiry is applied whenever the records are looked at, so no timer
// thread is needed.
#include "ConnectionRoutes.h"

#include "ConnectionGrants.h"
#include "core/Clock.h"
#include "core/Crypto.h"

#include <algorithm>
#include <thread>

namespace devserver {
namespace {

// The name under which save() writes the records and load() looks for them; both must use the same
// one.
constexpr const char* persistencePart = "connections";
constexpr std::size_t maxDeviceIdLength = 128;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The protocols the caller can speak that the catalogue offers, in the caller's order.
std::vector<std::string> supportedProtocols(const json& body) {
    // Needs a body already known to be an object, which connect() checks first. A missing or null
    // member means the caller speaks both protocols, with vless_reality first and so the default.
    const auto member = body.find("supportedProtocols");
    if (member == body.end() || member->is_null())
        return {protocolVlessReality, protocolNembra};
    if (!member->is_array())
        throw BadRequest{"supportedProtocols must be a list of protocol names."};
    std::vector<std::string> offered;
    for (const auto& item : *member) {
        // An entry that is not text fails the whole request, while an unknown name is merely
        // skipped, so a client may list protocols this server has never heard of. ["other",
        // "nembra", "nembra"] gives just nembra.
        if (!item.is_string())
            throw BadRequest{"supportedProtocols must be a list of protocol names."};
        const auto name = item.get<std::string>();
        if (Catalogue::isKnownProtocol(name) && !contains(offered, name))
            offered.push_back(name);
    }
    // Past this point the list has at least one name, which connect() relies on when it takes
    // supported.front().
    if (offered.empty())
        throw BadRequest{
            "None of supportedProtocols is offered; the servers speak vless_reality and nembra."};
    return offered;
}

// Returns its argument unchanged, so the check can sit inside the call that uses the protocol. The
// order matters for the message: an unknown name is reported as unknown, not as missing from the
// caller's list.
std::string checkedProtocol(const std::string& protocol, const std::vector<std::string>& supported) {
    if (!Catalogue::isKnownProtocol(protocol))
        throw BadRequest{"Unknown protocol \"" + protocol +
                         "\"; the servers speak vless_reality and nembra."};
    if (!contains(supported, protocol))
        throw BadRequest{"Protocol " + protocol + " is not among supportedProtocols."};
    return protocol;
}

// An unset time is written as null, so the member is present either way.
json optionalIso(const std::optional<int64_t>& ms) {
    return ms ? json(isoTime(*ms)) : json(nullptr);
}

} // namespace

ConnectionRoutes::ConnectionRoutes(Router& router, Persistence& persistence, const Catalogue& catalogue,
                                   std::chrono::seconds idleTimeout, std::chrono::milliseconds connectDelay)
    : persistence_(persistence)
    , catalogue_(catalogue)
    , idleTimeoutMs_(std::chrono::duration_cast<std::chrono::milliseconds>(idleTimeout).count())
    , connectDelay_(connectDelay) {
    // Reads the stored records before any route is registered, so no request can touch
    // connections_ yet and load() can do without the lock. The handlers below capture this, so the
    // object must outlive their use by the router.
    load();
    router.authorisedRoute("POST", "/api/v1/connections/connect", [this](Call& call) { connect(call); });
    router.authorisedRoute("GET", "/api/v1/connections/active", [this](Call& call) { active(call); });
    // Multi-hop needs only a second server in another country, which the catalogue always has.
    router.authorisedRoute("GET", "/api/v1/connections/multihop", [](Call& call) {
        call.reply(json{{"available", true}});
    });
    router.authorisedRoute("POST", "/api/v1/connections/([^/]+)/heartbeat",
                           [this](Call& call) { heartbeat(call); });
    router.authorisedRoute("DELETE", "/api/v1/connections/([^/]+)", [this](Call& call) { end(call); });
    router.adminRoute("GET", "/admin/connections", [this](Call& call) { listForAdmin(call); });
}

// Checks the request and picks the nodes without the lock, then takes it just for the duplicate
// check and the insert. A refused request leaves no record behind.
void ConnectionRoutes::connect(Call& call) {
    // Each request has a worker thread of its own, so waiting here holds up only this caller.
    std::this_thread::sleep_for(connectDelay_);
    if (!call.body.is_object())
        throw BadRequest{"The connect request needs a JSON object body."};
    const std::string deviceId = call.text("deviceId");
    if (deviceId.empty() || deviceId.size() > maxDeviceIdLength)
        throw BadRequest{"deviceId must be between 1 and 128 characters."};
    const std::string deviceOs = call.optionalText("deviceOs").value_or("");
    const auto preferredNodeId = call.optionalText("preferredNodeId");
    const auto preferredProtocol = call.optionalText("preferredProtocol");
    const bool multiHop = call.optionalFlag("multiHop").value_or(false);
    const auto supported = supportedProtocols(call.body);

    // A pinned node names the server; the protocol asked for picks that server's entry for it.
    const CatalogueNode* exit = nullptr;
    if (preferredNodeId) {
        const CatalogueNode* pinned = catalogue_.find(*preferredNodeId);
        if (!pinned)
            throw BadRequest{"Unknown node \"" + *preferredNodeId + "\"."};
        // Without a preferred protocol the pinned node's own is used, and it must be among the
        // supported ones too. Pinning de-fra-1-vless while preferring nembra leads to
        // de-fra-1-nembra.
        const auto protocol = checkedProtocol(preferredProtocol.value_or(pinned->protocol), supported);
        exit = catalogue_.sibling(*pinned, protocol);
        if (!exit)
            throw BadRequest{"Node " + pinned->id + " does not offer protocol " + protocol + "."};
    } else {
        // With no pinned node, the preferred protocol or else the caller's first supported one
        // decides. The result is not null, because each known protocol has shared nodes.
        exit = catalogue_.best(checkedProtocol(preferredProtocol.value_or(supported.front()), supported));
    }
    // The traffic enters at a server in another country and leaves at the chosen one.
    const CatalogueNode* entry = exit;
    // Keeps the protocol and avoids the exit's country: an exit at de-fra-1-vless gets
    // nl-ams-1-vless as its entry, and an exit in the Netherlands gets Frankfurt. If no other node
    // fitted, entry would stay equal to exit and the route would have one hop.
    if (multiHop) {
        if (const auto* other = catalogue_.best(exit->protocol, exit->country))
            entry = other;
    }

    Connection connection;
    connection.id = randomUuid();
    connection.userId = call.userId;
    connection.sessionId = call.sessionId;
    connection.deviceId = deviceId;
    connection.deviceOs = deviceOs;
    connection.nodeId = exit->id;
    connection.protocol = exit->protocol;
    // An empty entry id marks a single hop; adminJson() shows it as null.
    connection.entryNodeId = entry == exit ? std::string() : entry->id;
    connection.startedAt = nowMs();
    {
        // Held from the expiry to the save, so two connects from one device at the same moment
        // cannot both find no existing record.
        std::lock_guard lock(mutex_);
        // Must come before the search, or a record that has already timed out would still block
        // its device.
        expireIdle();
        const auto existing =
            std::find_if(connections_.begin(), connections_.end(), [&](const Connection& held) {
                // The session is left out on purpose of the rule: a new sign-in on the same device
                // still counts as the same device and meets the old record.
                return held.userId == call.userId && held.deviceId == deviceId;
            });
        if (existing != connections_.end())
            throw BadRequest{"This device is already connected: connection " + existing->id +
                             " is still active. End it before connecting again."};
        // Stores a copy, with no heartbeat time yet, so the connection reads as "connecting" until
        // heartbeat() is first called. The local one still supplies the id for the reply once the
        // lock is gone.
        connections_.push_back(connection);
        save();
    }
    call.reply(connectionGrant(connection.id, *exit, *entry));
}

void ConnectionRoutes::active(Call& call) {
    std::lock_guard lock(mutex_);
    expireIdle();
    // Only the caller's own sign-in: another device's connection is none of this client's business, and
    // reporting it would make the client end it as stale.
    const Connection* latest = nullptr;
    for (const auto& connection : connections_) {
        // Picks the latest start. With equal times the later record in the list wins, which is the
        // one added last.
        if (connection.userId == call.userId && connection.sessionId == call.sessionId &&
            (!latest || connection.startedAt >= latest->startedAt))
            latest = &connection;
    }
    call.reply(latest ? activeJson(*latest) : json{{"status", "disconnected"}});
}

// The first call also turns the status from "connecting" to "connected". An unknown id, an expired
// connection and one of another account all get the same 404.
void ConnectionRoutes::heartbeat(Call& call) {
    std::lock_guard lock(mutex_);
    // Expiring first means a late heartbeat cannot revive a connection that has used up its idle
    // time. It also has to precede findOwned(), as erasing records would leave the returned
    // pointer dangling.
    expireIdle();
    Connection* connection = findOwned(call.capture(1), call.userId);
    if (!connection) {
        call.fail(404, "Connection " + call.capture(1) + " is not active.");
        return;
    }
    connection->lastHeartbeatAt = nowMs();
    // Saved on every heartbeat, so that after a restart the idle time is counted from the latest
    // one.
    save();
    call.reply(json{{"id", connection->id},
                    {"status", "connected"},
                    {"lastHeartbeatAt", isoTime(*connection->lastHeartbeatAt)}});
}

void ConnectionRoutes::end(Call& call) {
    std::lock_guard lock(mutex_);
    expireIdle();
    const Connection* connection = findOwned(call.capture(1), call.userId);
    if (!connection) {
        call.fail(404, "Connection " + call.capture(1) + " is not active.");
        return;
    }
    // Copied because the erase below destroys the record the pointer leads to, and the id is still
    // needed for the comparison and the reply.
    const std::string id = connection->id;
    std::erase_if(connections_, [&](const Connection& held) { return held.id == id; });
    save();
    call.reply(json{{"id", id}, {"status", "disconnected"}});
}

// Covers the connections of all accounts, unlike active(), and drops the expired ones first so
// that they are not listed.
void ConnectionRoutes::listForAdmin(Call& call) {
    std::lock_guard lock(mutex_);
    expireIdle();
    json list = json::array();
    for (const auto& connection : connections_)
        list.push_back(adminJson(connection));
    call.reply(json{{"idleTimeoutSeconds", idleTimeoutMs_ / 1000}, {"connections", std::move(list)}});
}

// Counts from the last heartbeat, or from the start if there was none. With a timeout of 120000
// ms, a record started at 1000 is kept at 120999 and removed at 121000. Removal shifts the vector,
// so pointers into connections_ must not be held across this call.
void ConnectionRoutes::expireIdle() {
    const int64_t now = nowMs();
    const auto removed = std::erase_if(connections_, [&](const Connection& connection) {
        return now - connection.lastHeartbeatAt.value_or(connection.startedAt) >= idleTimeoutMs_;
    });
    // Written only when something went, so a plain look at the records costs no save.
    if (removed > 0)
        save();
}

// Both id and account must match, which keeps one account from reaching another's connection by
// its id. The pointer is good only while the lock is held and connections_ is not resized.
ConnectionRoutes::Connection* ConnectionRoutes::findOwned(const std::string& id, const std::string& userId) {
    const auto found =
        std::find_if(connections_.begin(), connections_.end(), [&](const Connection& connection) {
            return connection.id == id && connection.userId == userId;
        });
    return found == connections_.end() ? nullptr : &*found;
}

json ConnectionRoutes::activeJson(const Connection& connection) const {
    json value = json::object();
    // The status is not stored but derived from whether a heartbeat has ever arrived.
    value["status"] = connection.lastHeartbeatAt ? "connected" : "connecting";
    value["id"] = connection.id;
    value["nodeId"] = connection.nodeId;
    // A record read from storage may name a node the catalogue does not have; the details are then
    // left out and nodeId alone remains.
    if (const auto* node = catalogue_.find(connection.nodeId)) {
        value["node"] = json{{"id", node->id},
                             {"name", node->name},
                             {"country", node->country},
                             {"countryName", node->countryName},
                             {"city", node->city}};
    }
    value["protocol"] = connection.protocol;
    value["deviceId"] = connection.deviceId;
    value["startedAt"] = isoTime(connection.startedAt);
    value["lastHeartbeatAt"] = optionalIso(connection.lastHeartbeatAt);
    return value;
}

json ConnectionRoutes::adminJson(const Connection& connection) const {
    json value = json::object();
    value["id"] = connection.id;
    value["userId"] = connection.userId;
    value["deviceId"] = connection.deviceId;
    value["deviceOs"] = connection.deviceOs;
    value["nodeId"] = connection.nodeId;
    value["protocol"] = connection.protocol;
    value["status"] = connection.lastHeartbeatAt ? "connected" : "connecting";
    value["entryNodeId"] = connection.entryNodeId.empty() ? json(nullptr) : json(connection.entryNodeId);
    value["startedAt"] = isoTime(connection.startedAt);
    value["lastHeartbeatAt"] = optionalIso(connection.lastHeartbeatAt);
    return value;
}

// Writes the full list each time. The member names must match those in load(), which drops a
// record if one is missing. Times stay in raw milliseconds here, unlike the ISO text in the
// replies, because load() reads them as integers.
void ConnectionRoutes::save() const {
    json list = json::array();
    for (const auto& connection : connections_) {
        list.push_back(json{{"id", connection.id},
                            {"userId", connection.userId},
                            {"sessionId", connection.sessionId},
                            {"deviceId", connection.deviceId},
                            {"deviceOs", connection.deviceOs},
                            {"nodeId", connection.nodeId},
                            {"protocol", connection.protocol},
                            {"entryNodeId", connection.entryNodeId},
                            {"startedAt", connection.startedAt},
                            {"lastHeartbeatAt", connection.lastHeartbeatAt ? json(*connection.lastHeartbeatAt)
                                                                           : json(nullptr)}});
    }
    persistence_.save(persistencePart, json{{"connections", std::move(list)}});
}

// A record that does not read back is dropped rather than stopping the server: at worst a client sees
// its connection gone and connects again.
void ConnectionRoutes::load() {
    const json document = persistence_.load(persistencePart);
    // Having nothing stored, or something of another shape, means starting with no connections.
    if (!document.is_object() || !document.contains("connections") || !document["connections"].is_array())
        return;
    for (const auto& stored : document["connections"]) {
        // The try sits inside the loop, so one bad record costs only itself. Nothing is checked
        // for age here: the next expireIdle() does that, and time spent with the server down
        // counts as idle.
        try {
            Connection connection;
            connection.id = stored.at("id").get<std::string>();
            connection.userId = stored.at("userId").get<std::string>();
            connection.sessionId = stored.at("sessionId").get<std::string>();
            connection.deviceId = stored.at("deviceId").get<std::string>();
            connection.deviceOs = stored.at("deviceOs").get<std::string>();
            connection.nodeId = stored.at("nodeId").get<std::string>();
            connection.protocol = stored.at("protocol").get<std::string>();
            connection.entryNodeId = stored.at("entryNodeId").get<std::string>();
            connection.startedAt = stored.at("startedAt").get<int64_t>();
            if (const auto& beat = stored.at("lastHeartbeatAt"); !beat.is_null())
                connection.lastHeartbeatAt = beat.get<int64_t>();
            // Comes last, after every field has been read, so a half-filled record cannot get into
            // the list.
            connections_.push_back(std::move(connection));
        } catch (const json::exception&) {
        }
    }
}

} // namespace devserver
