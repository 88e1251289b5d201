// The VPN platform interface over the host's three channels, as channel/contract/VpnChannelContract.h
// names them: calls, status events and statistics.
//
// The status feed heals itself: when it ends or fails it is listened to again 500 ms later (events in
// between are lost), without limit. The statistics feed is listened to once and its errors are ignored.
#pragma once

#include "channel/BinaryMessenger.h"
#include "channel/EventChannel.h"
#include "channel/MethodChannel.h"
#include "features/vpn/api/VpnPlatformInterface.h"

#include <QTimer>

namespace kestrow {

class VpnMethodChannel : public VpnPlatformInterface {
    Q_OBJECT
public:
    explicit VpnMethodChannel(channel::BinaryMessenger& messenger, QObject* parent = nullptr);

    QCoro::Task<bool> prepare() override;
    QCoro::Task<> connect(QString config, QString serverName) override;
    QCoro::Task<> switchServer(QString config, QString serverName) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<bool> isRunning() override;
    QCoro::Task<> setKillSwitch(bool enabled) override;
    QCoro::Task<> setSplitTunneling(QStringList apps) override;
    QCoro::Task<> setAutoConnect(bool boot, bool networkChange) override;
    QCoro::Task<QList<VpnInstalledApp>> getInstalledApps() override;
    QCoro::Task<> openVpnSettings() override;
    QCoro::Task<> requestDisableBatteryOptimization() override;
    QCoro::Task<bool> isIgnoringBatteryOptimizations() override;
    QCoro::Task<std::optional<QString>> getDeviceId() override;

    // The wire forms; nothing when the event must be dropped.
    static std::optional<VpnStatusEvent> decodeStatus(const QVariant& event);
    static std::optional<VpnTunnelStats> decodeStats(const QVariant& event);
    static std::optional<VpnInstalledApp> decodeInstalledApp(const QVariant& record);

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    QCoro::Task<bool> invokeFlag(QString method);
    void listenToStatus();
    void heal();

    channel::MethodChannel methods_;
    channel::EventChannel status_;
    channel::EventChannel stats_;
    QTimer healTimer_;
};

} // namespace kestrow
