// This device's connection records at the backend: asking for a grant, keeping a record alive, ending it,
// and reading the record the backend holds. Every operation answers with an Either and never throws; a
// connect answers with a ConnectFailure, which keeps what the log and the operators' report need beyond
// the Failure the user sees.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/Either.h"
#include "features/vpn/domain/ConnectFailure.h"
#include "features/vpn/domain/VpnNode.h"

#include <QDateTime>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <variant>

namespace kestrow {

struct ConnectionRequest {
    // This installation's identity towards the backend.
    QString deviceId;
    std::optional<QString> preferredNodeId;
    // None lets the backend choose.
    std::optional<QString> preferredProtocol;
    bool multiHop = false;
};

struct ConnectionGrant {
    // Names the backend's record in /connections/<id>.
    QString connectionId;
    // The node granted, with the country's code standing in for its name, and the protocol granted.
    VpnNode node;
    // The grant as the backend sent it: the tunnel's configuration is built from it.
    nlohmann::ordered_json terms;
};

// The backend's record of this device's connection, with a default for whatever it leaves out.
struct RecordedConnection {
    // "connecting", "connected", "disconnected", …; empty when the record names none.
    QString status;
    // None unless the record names it as text.
    std::optional<QString> id;
    // The node and protocol connected to.
    VpnNode node;
    std::optional<QDateTime> startedAt;
};

// The caller's part when a connect finds a stale record of this device, which the backend clears before the
// connect is asked again.
struct StaleRecordSteps {
    // Before the record is deleted.
    std::function<void(const QString& staleId)> clearing;
    // Once the delete is over, whatever its outcome, and before the connect is asked again.
    std::function<QCoro::Task<>()> cleared;
};

class ConnectionRepository {
public:
    virtual ~ConnectionRepository() = default;

    // A stale record of this device is cleared once, and the connect asked again.
    virtual QCoro::Task<Either<ConnectFailure, ConnectionGrant>> connect(ConnectionRequest request,
                                                                         StaleRecordSteps steps) = 0;
    virtual QCoro::Task<Either<Failure, std::monostate>> sendHeartbeat(QString connectionId) = 0;
    virtual QCoro::Task<Either<Failure, std::monostate>> endConnection(QString connectionId) = 0;
    // None when the backend's answer is no record at all.
    virtual QCoro::Task<Either<Failure, std::optional<RecordedConnection>>> activeConnection() = 0;
};

} // namespace kestrow
