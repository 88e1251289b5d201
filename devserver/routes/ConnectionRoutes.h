// The connection endpoints: connect (one live connection per account and device), heartbeat, end,
// the caller's active connection, multi-hop availability, and an admin listing for tests.
#pragma once

#include "Catalogue.h"
#include "core/Persistence.h"
#include "core/Router.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class ConnectionRoutes {
public:
    static constexpr std::chrono::seconds defaultIdleTimeout{120};

    // idleTimeout: how long a connection lives without a heartbeat (counted from its start until the
    // first one). connectDelay: how long a connect request takes to answer, to show a slow backend.
    ConnectionRoutes(Router& router, Persistence& persistence, const Catalogue& catalogue,
                     std::chrono::seconds idleTimeout = defaultIdleTimeout,
                     std::chrono::milliseconds connectDelay = std::chrono::milliseconds(0));

private:
    struct Connection {
        std::string id;
        std::string userId;
        // The sign-in the connect came from, to tell the caller's own connection from its other devices'.
        std::string sessionId;
        std::string deviceId;
        std::string deviceOs;
        std::string nodeId;
        std::string protocol;
        std::string entryNodeId;
        int64_t startedAt = 0;
        std::optional<int64_t> lastHeartbeatAt;
    };

    void connect(Call& call);
    void active(Call& call);
    void heartbeat(Call& call);
    void end(Call& call);
    void listForAdmin(Call& call);

    // All below with mutex_ held.
    void expireIdle();
    Connection* findOwned(const std::string& id, const std::string& userId);
    void save() const;
    void load();
    json activeJson(const Connection& connection) const;
    json adminJson(const Connection& connection) const;

    Persistence& persistence_;
    const Catalogue& catalogue_;
    const int64_t idleTimeoutMs_;
    const std::chrono::milliseconds connectDelay_;
    std::mutex mutex_;
    std::vector<Connection> connections_;
};

} // namespace devserver
