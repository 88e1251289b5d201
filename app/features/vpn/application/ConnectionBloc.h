// The one owner of the VPN connection in the process: turns user requests into backend calls under
// /connections and native tunnel operations, and the native status and statistics feeds into the
// ConnectionState every screen renders.
#pragma once

#include "core/utils/TimerFactory.h"
#include "features/vpn/api/VpnPlatformInterface.h"
#include "features/vpn/application/ConnectionState.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;
class HttpError;
class PreferenceStore;

class ConnectionBloc : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kWatchdogDelay{165};
    static constexpr std::chrono::seconds kHeartbeatInterval{30};

    static inline const QString kPinnedNodeIdKey = QStringLiteral("pinned_node_id");
    static inline const QString kPinnedProtocolKey = QStringLiteral("pinned_protocol");
    static inline const QString kPreferredProtocolKey = QStringLiteral("preferred_protocol");
    static inline const QString kMultiHopKey = QStringLiteral("multi_hop_enabled");
    static inline const QString kDeviceIdKey = QStringLiteral("device_connect_uuid");
    static inline const QString kKillSwitchKey = QStringLiteral("kill_switch");
    static inline const QString kSplitTunnelingKey = QStringLiteral("split_tunneling");
    static inline const QString kSplitTunnelAppsKey = QStringLiteral("split_tunnel_apps");

    ConnectionBloc(std::shared_ptr<ApiClient> api, std::shared_ptr<VpnPlatformInterface> platform,
                   PreferenceStore& preferences, QObject* parent = nullptr);
    ConnectionBloc(std::shared_ptr<ApiClient> api, std::shared_ptr<VpnPlatformInterface> platform,
                   PreferenceStore& preferences, TimerFactory timers, QObject* parent = nullptr);
    ~ConnectionBloc() override;

    const ConnectionState& state() const { return state_; }
    bool isClosed() const { return closed_; }
    // Cancels both timers and both feeds; later states are dropped and work in flight runs on unseen.
    void close();

    // Each event starts its handler at once; handlers interleave at their waits.

    // autoChoose: the backend picks and the pin is forgotten. A node id: the user picked it, it is pinned
    // with its protocol. Neither: the pinned node, if any.
    void connectRequested(std::optional<QString> preferredNodeId, std::optional<QString> preferredProtocol,
                          bool autoChoose);
    void disconnectRequested();
    void connectWatchdogFired();
    void nativeStatusUpdated(kestrow::VpnStatusEvent event);
    void nativeStatsUpdated(kestrow::VpnTunnelStats stats);
    // At start-up: a tunnel left running from an earlier run and the backend's record of it are either
    // adopted together or both ended, so neither outlives the other.
    void activeConnectionChecked();

    // The id of a "… already connected … connection <id>" answer to a 400; none for anything else.
    static std::optional<QString> staleConnectionId(const HttpError& error);

signals:
    void stateChanged(const kestrow::ConnectionState& state);

private:
    QCoro::Task<> onConnect(std::optional<QString> eventNodeId, std::optional<QString> eventProtocol,
                            bool autoChoose);
    QCoro::Task<> onDisconnect();
    QCoro::Task<> onWatchdog();
    QCoro::Task<> onActiveConnectionChecked();

    void emitState(ConnectionState next);
    std::optional<QString> resolveConnectionId() const;
    std::optional<ActiveConnection> connectionFromCurrentState() const;
    bool isConnectBusy() const;
    void armWatchdog();
    void cancelWatchdog();
    void startHeartbeat(const QString& connectionId);
    void stopHeartbeat();
    // DELETE /connections/<id>, not waited for; its outcome never matters.
    void forgetConnection(const QString& connectionId);
    void handleConnectError(std::exception_ptr error, const std::optional<ActiveConnection>& previous);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<VpnPlatformInterface> platform_;
    PreferenceStore& preferences_;
    TimerFactory timers_;
    ConnectionState state_ = ConnectionState::idle();
    bool closed_ = false;
    QMetaObject::Connection statusSubscription_;
    QMetaObject::Connection statsSubscription_;

    std::optional<ActiveConnection> pendingConnection_;
    std::optional<QString> preferredNodeId_;
    std::optional<QString> pinnedProtocol_;
    bool pinLoaded_ = false;
    std::unique_ptr<QObject> watchdogTimer_;
    std::unique_ptr<QObject> heartbeatTimer_;
};

} // namespace kestrow
