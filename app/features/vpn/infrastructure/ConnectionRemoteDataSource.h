// This device's connection records under /connections, through the ApiClient's main client. A connect
// throws a ConnectFailure; the other calls throw the Failure ApiClient::mapError makes of any error.
#pragma once

#include "features/vpn/domain/ConnectionRepository.h"

#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;

class ConnectionRemoteDataSource {
public:
    explicit ConnectionRemoteDataSource(std::shared_ptr<ApiClient> api);

    // POST /connections/connect {"deviceId", "deviceOs", "preferredNodeId", "supportedProtocols",
    // "preferredProtocol", "multiHop"}, leaving out the preferences that are none or false, then the grant
    // decoded: connectionId, nodeId, nodeName, nodeCountry and protocol are required text.
    //
    // A 400 whose message says "already connected" and names "connection <id>" is a stale record of this
    // device: it is deleted (DELETE /connections/<id>, whose outcome does not matter), and the same POST
    // is sent once more; steps run before and after the delete.
    QCoro::Task<ConnectionGrant> connect(ConnectionRequest request, StaleRecordSteps steps);
    // POST /connections/<id>/heartbeat, without a body.
    QCoro::Task<> sendHeartbeat(QString connectionId);
    // DELETE /connections/<id>.
    QCoro::Task<> endConnection(QString connectionId);
    // GET /connections/active; none when the answer is not an object. Its members only refine defaults,
    // so one of a stray type reads as absent.
    QCoro::Task<std::optional<RecordedConnection>> activeConnection();

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
