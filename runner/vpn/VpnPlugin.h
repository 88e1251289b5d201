// The native VPN host: serves the VPN method channel and its status and statistics streams, runs the
// tunnel's connect, switch and disconnect sequences against the privileged helper, and measures the
// running tunnel.
//
// It lives on the host thread. Calls are handled strictly one after another in arrival order; the
// sequences block this thread in their waits for the helper, which is why it is not the GUI thread.
#pragma once

#include "ControlDirectory.h"
#include "channel/EventChannel.h"
#include "channel/MethodChannel.h"
#include "channel/contract/VpnChannelContract.h"
#include "platform/NetworkSignature.h"
#include "platform/VpnPlatform.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <optional>

namespace kestrow::runner {

class VpnPlugin : public QObject {
    Q_OBJECT
public:
    VpnPlugin(channel::BinaryMessenger& messenger, VpnPlatform platform, QObject* parent = nullptr);
    ~VpnPlugin() override;

    // Installs the handlers on the three channels; call once, on the host thread.
    void registerPlugin();

    void emitStatus(channel::vpn::TunnelStatus status, const std::optional<QString>& error = std::nullopt);
    bool isTunnelUp() const;
    std::optional<QString> detectUtun() const;

    void startTimers();
    void stopTimers();

    // The tray menu's "Disconnect": stops the tunnel without touching the user's wish to be connected.
    void disconnectTap();
    // Before the application quits: asks a running helper to stop the tunnel.
    void appWillTerminate();
    // After a network change: restarts the tunnel through the helper when the user wants it up, asked
    // for reconnects on network changes, and it did not survive the change.
    void reconnectIfNeeded();

signals:
    // The tray shows the connected appearance exactly while this says true.
    void trayStateChanged(bool connected);

private:
    void handle(const channel::MethodCall& call, const channel::MethodResult& result);
    void handleConnect(const channel::MethodCall& call, bool isSwitch, const channel::MethodResult& result);
    void handleDisconnect(const channel::MethodResult& result);
    void handleGetInstalledApps(const channel::MethodResult& result);
    void startPathMonitor();
    // Restarts the tunnel from the configuration of the last connect; the waits run off this thread.
    void startReconnect();
    void finishReconnect(bool up);
    // The tunnel went away while the user wants it: restored where the user asked for reconnects and the
    // helper is there to do it, reported as a failure otherwise.
    void tunnelLost();
    bool tunnelStillUp() const;
    void fail(const channel::MethodResult& result, const QString& code, const QString& message,
              const QString& detail);
    void statisticsTick();
    void latencyTick();

    VpnPlatform platform_;
    ControlDirectory control_;
    channel::MethodChannel* methodChannel_;
    channel::EventChannel* statusEventChannel_;
    channel::EventChannel* statsEventChannel_;
    std::optional<channel::EventSink> statusSink_;
    std::optional<channel::EventSink> statsSink_;

    bool killSwitchEnabled_ = false;
    QStringList excludedApps_;
    bool networkChangeAutoConnect_ = false;
    bool desiredConnected_ = false;
    bool reconnecting_ = false;
    // Used only on the monitor's thread.
    PathUpdateFilter pathUpdates_;
    // Written on the monitor's thread: whether the network was there at its last update.
    std::atomic<bool> networkSatisfied_ = true;
    std::optional<QString> utunName_;
    std::optional<QString> serverIpForPing_;
    int serverPortForPing_ = 443;
    std::optional<QDateTime> connectDate_;
    quint64 baselineRx_ = 0;
    quint64 baselineTx_ = 0;
    int lastLatencyMs_ = 0;
    QTimer* statsTimer_ = nullptr;
    QTimer* latencyTimer_ = nullptr;
};

} // namespace kestrow::runner
