// What every screen renders of the VPN connection: one immutable value that ConnectionBloc replaces
// whole, plus the connection it holds and the tunnel's counters with their display texts.
#pragma once

#include "features/vpn/domain/VpnNode.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace kestrow {

struct ConnectionStats {
    qint64 upload = 0;
    qint64 download = 0;
    // Milliseconds, as the native side measured it.
    qint64 latency = 0;
    std::chrono::seconds uptime{0};

    // "512B", "1.5KB", "3.2MB", "3.00GB": KB and MB with one decimal, GB with two.
    static QString formatBytes(qint64 bytes);
    QString uploadFormatted() const { return formatBytes(upload); }
    QString downloadFormatted() const { return formatBytes(download); }

    bool operator==(const ConnectionStats&) const = default;
};

inline const ConnectionStats zeroStats{};

struct ActiveConnection {
    // Names the backend's record in /connections/<id>.
    QString id;
    VpnNode node;
    // "vless_reality" or "nembra".
    QString protocol;
    // "connecting" while the grant is new, "connected" once the tunnel reported up.
    QString status;
    std::optional<QDateTime> startedAt;

    ActiveConnection withStatus(QString newStatus) const;

    // The same record in the same phase is the same connection, whatever else was learnt about it.
    bool operator==(const ActiveConnection& other) const { return id == other.id && status == other.status; }
};

class ConnectionState {
public:
    enum class Kind {
        // No tunnel; where every controller starts.
        Idle,
        // Asking the native side for permission; a first connect only, never a switch.
        Preparing,
        // A connect request is under way, also while switching servers.
        Connecting,
        // Tunnel up; the only kind with a connection and counters.
        Connected,
        Disconnecting,
        // The last attempt failed; the only kind with a message.
        Failed,
    };

    static ConnectionState idle() { return ConnectionState(Kind::Idle); }
    static ConnectionState preparing() { return ConnectionState(Kind::Preparing); }
    static ConnectionState connecting() { return ConnectionState(Kind::Connecting); }
    static ConnectionState connected(ActiveConnection connection, ConnectionStats stats);
    static ConnectionState disconnecting() { return ConnectionState(Kind::Disconnecting); }
    static ConnectionState failed(QString message);

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // Set exactly when the kind is Connected.
    const std::optional<ActiveConnection>& connection() const { return connection_; }
    // zeroStats unless Connected.
    const ConnectionStats& stats() const { return stats_; }
    // Empty unless Failed.
    const QString& message() const { return message_; }
    // Connected with the tunnel reported up: a server switch keeps the Connected kind while its new grant
    // is still "connecting", and protects nothing yet.
    bool tunnelUp() const;

    // Connected compares connection and counters, Failed its message, the others only their kind.
    bool operator==(const ConnectionState& other) const;

private:
    explicit ConnectionState(Kind kind)
        : kind_(kind) {}

    Kind kind_;
    std::optional<ActiveConnection> connection_;
    ConnectionStats stats_;
    QString message_;
};

} // namespace kestrow
