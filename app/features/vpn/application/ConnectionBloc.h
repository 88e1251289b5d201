// The one owner of the VPN connection in the process: turns user requests into connection records at the
// backend and native tunnel operations, and the native status and statistics feeds into the
// ConnectionState every screen renders.
#pragma once

#include "core/utils/TimerFactory.h"
#include "features/vpn/api/VpnPlatformInterface.h"
#include "features/vpn/application/ConnectionPreferences.h"
#include "features/vpn/application/ConnectionState.h"
#include "features/vpn/domain/ConnectionRepository.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ConnectionBloc : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kWatchdogDelay{165};
    static constexpr std::chrono::seconds kHeartbeatInterval{30};

    ConnectionBloc(std::shared_ptr<ConnectionRepository> connections,
                   std::shared_ptr<VpnPlatformInterface> platform, ConnectionPreferences preferences,
                   QObject* parent = nullptr);
    ConnectionBloc(std::shared_ptr<ConnectionRepository> connections,
                   std::shared_ptr<VpnPlatformInterface> platform, ConnectionPreferences preferences,
                   TimerFactory timers, QObject* parent = nullptr);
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

signals:
    void stateChanged(const kestrow::ConnectionState& state);

private:
    QCoro::Task<> onConnect(std::optional<QString> eventNodeId, std::optional<QString> eventProtocol,
                            bool autoChoose);
    // A first connect asks the native side for permission; false when it was refused (the state says why)
    // or the controller is gone.
    QCoro::Task<bool> permissionGranted();
    // Brings the granted connection up on the native side: a new tunnel, or the one of oldId switched over
    // to it, whose record then ends. Throws what the native side throws.
    QCoro::Task<> startTunnel(ConnectionGrant grant, std::optional<QString> oldId);
    QCoro::Task<> onDisconnect();
    QCoro::Task<> onWatchdog();
    QCoro::Task<> onActiveConnectionChecked();

    void emitState(ConnectionState next);
    // The request for the pin (loaded once per process), the protocol asked for and the settings; the pin
    // is stored again on the way.
    ConnectionRequest requestFor(const std::optional<QString>& eventNodeId,
                                 const std::optional<QString>& eventProtocol, bool autoChoose);
    std::optional<QString> resolveConnectionId() const;
    std::optional<ActiveConnection> connectionFromCurrentState() const;
    bool isConnectBusy() const;
    void armWatchdog();
    void cancelWatchdog();
    void startHeartbeat(const QString& connectionId);
    void stopHeartbeat();
    // Ends the backend's record, not waited for; its outcome never matters.
    void forgetConnection(const QString& connectionId);
    // A failed switch leaves the old tunnel up, so the user stays where they were; anything else fails.
    void restoreOrFail(const std::optional<ActiveConnection>& previous, ConnectionState failed);
    // A connect the backend did not grant.
    void handleConnectFailure(const ConnectFailure& failure, const std::optional<ActiveConnection>& previous);
    // What bringing the granted connection up threw.
    void handleConnectError(std::exception_ptr error, const std::optional<ActiveConnection>& previous);

    std::shared_ptr<ConnectionRepository> connections_;
    std::shared_ptr<VpnPlatformInterface> platform_;
    ConnectionPreferences preferences_;
    TimerFactory timers_;
    ConnectionState state_ = ConnectionState::idle();
    bool closed_ = false;
    QMetaObject::Connection statusSubscription_;
    QMetaObject::Connection statsSubscription_;

    std::optional<ActiveConnection> pendingConnection_;
    // None until the stored pin is read or the user pins or unpins a node.
    std::optional<ConnectionPreferences::Pin> pin_;
    std::unique_ptr<QObject> watchdogTimer_;
    std::unique_ptr<QObject> heartbeatTimer_;
};

} // namespace kestrow
