// The VPN channel as both of its ends speak it: the channel names, the methods App calls, the keys of
// their arguments, of the events and of the installed-application records, the host's error codes and
// failure details, and the status words. App and the VPN host include this one file, so the two sides
// cannot drift apart; it knows neither side.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace kestrow::channel::vpn {

// Calls, answered one after another by the host.
inline const QString kMethodChannel = QStringLiteral("com.harbex/vpn");
// Status events, each a map of kStatus and kError.
inline const QString kStatusChannel = QStringLiteral("com.harbex/vpn/events");
// Statistics of the running tunnel, about once a second.
inline const QString kStatsChannel = QStringLiteral("com.harbex/vpn/stats");

namespace method {
inline const QString kPrepare = QStringLiteral("prepare");
inline const QString kConnect = QStringLiteral("connect");
inline const QString kSwitchServer = QStringLiteral("switchServer");
inline const QString kDisconnect = QStringLiteral("disconnect");
inline const QString kIsRunning = QStringLiteral("isRunning");
inline const QString kSetKillSwitch = QStringLiteral("setKillSwitch");
inline const QString kSetSplitTunneling = QStringLiteral("setSplitTunneling");
inline const QString kSetAutoConnect = QStringLiteral("setAutoConnect");
inline const QString kGetInstalledApps = QStringLiteral("getInstalledApps");
inline const QString kOpenVpnSettings = QStringLiteral("openVpnSettings");
inline const QString kRequestDisableBatteryOptimization = QStringLiteral("requestDisableBatteryOptimization");
inline const QString kIsIgnoringBatteryOptimizations = QStringLiteral("isIgnoringBatteryOptimizations");
inline const QString kGetDeviceId = QStringLiteral("getDeviceId");
} // namespace method

// Keys of the argument maps.
namespace argument {
// connect and switchServer
inline const QString kConfig = QStringLiteral("config");
inline const QString kServerName = QStringLiteral("serverName");
// setKillSwitch
inline const QString kEnabled = QStringLiteral("enabled");
// setSplitTunneling
inline const QString kApps = QStringLiteral("apps");
// setAutoConnect
inline const QString kBoot = QStringLiteral("boot");
inline const QString kNetworkChange = QStringLiteral("networkChange");
} // namespace argument

// Keys of a status event: a status word, and a failure detail or null.
namespace statusEvent {
inline const QString kStatus = QStringLiteral("status");
inline const QString kError = QStringLiteral("error");
} // namespace statusEvent

// Keys of a statistics event: bytes since the tunnel came up, the last latency in milliseconds and the
// seconds since the user connected.
namespace statsEvent {
inline const QString kUpload = QStringLiteral("upload");
inline const QString kDownload = QStringLiteral("download");
inline const QString kLatency = QStringLiteral("latency");
inline const QString kUptimeSec = QStringLiteral("uptimeSec");
} // namespace statsEvent

// Keys of one record of getInstalledApps' list.
namespace installedApp {
inline const QString kPackageName = QStringLiteral("packageName");
inline const QString kLabel = QStringLiteral("label");
// Base64 image data, or null.
inline const QString kIcon = QStringLiteral("icon");
} // namespace installedApp

// Codes of the host's error replies to connect and switchServer.
namespace errorCode {
inline const QString kInvalidArgs = QStringLiteral("INVALID_ARGS");
inline const QString kDnsFailed = QStringLiteral("DNS_FAILED");
inline const QString kAuthCancelled = QStringLiteral("AUTH_CANCELLED");
inline const QString kHelperInstallFailed = QStringLiteral("HELPER_INSTALL_FAILED");
inline const QString kNoEngine = QStringLiteral("NO_ENGINE");
inline const QString kConfigWriteFailed = QStringLiteral("CONFIG_WRITE_FAILED");
inline const QString kStartFailed = QStringLiteral("START_FAILED");
} // namespace errorCode

// Failure details a status event carries in kError.
namespace failure {
inline const QString kDnsFailed = QStringLiteral("dns_failed");
inline const QString kAuthCancelled = QStringLiteral("auth_cancelled");
inline const QString kHelperInstallFailed = QStringLiteral("helper_install_failed");
// The helper has no VPN engine to run on this computer: an administrator has to configure one.
inline const QString kNoEngine = QStringLiteral("no_engine");
inline const QString kConfigWriteFailed = QStringLiteral("config_write_failed");
inline const QString kStartFailed = QStringLiteral("start_failed");
inline const QString kNetworkChanged = QStringLiteral("network_changed");
inline const QString kReconnectFailed = QStringLiteral("reconnect_failed");
// The tunnel went down while the user wanted it up, and it is not being restored.
inline const QString kTunnelLost = QStringLiteral("tunnel_lost");
} // namespace failure

// What a status event says about the tunnel.
enum class TunnelStatus {
    // No tunnel, and none on its way: after a disconnect.
    Idle,
    // Getting ready before a connect starts.
    Preparing,
    // A connect, switch or reconnect is under way.
    Connecting,
    // The tunnel is up.
    Connected,
    // A disconnect is under way.
    Disconnecting,
    // The tunnel was lost without a disconnect; the failure detail says why.
    Disconnected,
    // A connect, switch or reconnect did not bring the tunnel up; the failure detail says why.
    Failed,
};

// Each status once, for readers that go through all of them.
inline constexpr std::array kEveryTunnelStatus{
    TunnelStatus::Idle,      TunnelStatus::Preparing,     TunnelStatus::Connecting,
    TunnelStatus::Connected, TunnelStatus::Disconnecting, TunnelStatus::Disconnected,
    TunnelStatus::Failed,
};

// The word a status event carries for status.
QString statusWord(TunnelStatus status);
// The status a word stands for; nothing for any other text (the words are case-sensitive).
std::optional<TunnelStatus> tunnelStatusFromWord(QStringView word);

} // namespace kestrow::channel::vpn
