// The application's only door to the native VPN host: its operations as coroutines, and its status and
// statistics feeds as signals (broadcast: a receiver sees only what arrives after it connected).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

namespace kestrow {

enum class VpnTunnelStatus { Idle, Preparing, Connecting, Connected, Disconnecting, Failed };

struct VpnStatusEvent {
    VpnTunnelStatus status = VpnTunnelStatus::Idle;
    // The host's failure detail ("dns_failed", …).
    std::optional<QString> error;
    bool operator==(const VpnStatusEvent&) const = default;
};

struct VpnTunnelStats {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 latency = 0;
    std::chrono::seconds uptime{0};
    bool operator==(const VpnTunnelStats&) const = default;
};

struct VpnInstalledApp {
    QString packageName;
    QString label;
    std::optional<QByteArray> icon;
    bool operator==(const VpnInstalledApp&) const = default;
};

// There is no native host to talk to.
class VpnUnavailableException : public std::runtime_error {
public:
    VpnUnavailableException()
        : std::runtime_error("VPN is not available on this platform yet.") {}
};

// The host's own error reply, as it sent it.
class VpnPlatformError : public std::runtime_error {
public:
    VpnPlatformError(QString code, QString message)
        : std::runtime_error(message.toStdString())
        , code(std::move(code))
        , message(std::move(message)) {}
    QString code;
    QString message;
};

class VpnPlatformInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Each throws VpnUnavailableException without a host, VpnPlatformError on the host's error reply.
    virtual QCoro::Task<bool> prepare() = 0;
    virtual QCoro::Task<> connect(QString config, QString serverName) = 0;
    virtual QCoro::Task<> switchServer(QString config, QString serverName) = 0;
    virtual QCoro::Task<> disconnect() = 0;
    virtual QCoro::Task<bool> isRunning() = 0;
    virtual QCoro::Task<> setKillSwitch(bool enabled) = 0;
    virtual QCoro::Task<> setSplitTunneling(QStringList apps) = 0;
    virtual QCoro::Task<> setAutoConnect(bool boot, bool networkChange) = 0;
    virtual QCoro::Task<QList<VpnInstalledApp>> getInstalledApps() = 0;
    virtual QCoro::Task<> openVpnSettings() = 0;
    virtual QCoro::Task<> requestDisableBatteryOptimization() = 0;
    virtual QCoro::Task<bool> isIgnoringBatteryOptimizations() = 0;
    // The machine's own identifier; none when the host has no non-empty one to give.
    virtual QCoro::Task<std::optional<QString>> getDeviceId() = 0;

signals:
    void statusEvent(const kestrow::VpnStatusEvent& event);
    void statsEvent(const kestrow::VpnTunnelStats& stats);
};

} // namespace kestrow
