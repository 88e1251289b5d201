// The preference keys of the settings area. The theme's key belongs to ThemeCubit; the connection
// controller and the home screen read the switches under these same names.
#pragma once

#include <QString>

namespace kestrow::SettingsKeys {

inline const QString kKillSwitch = QStringLiteral("kill_switch");
inline const QString kSplitTunneling = QStringLiteral("split_tunneling");
// The applications that bypass the tunnel, in the order they were added.
inline const QString kSplitTunnelApps = QStringLiteral("split_tunnel_apps");
inline const QString kAutoConnect = QStringLiteral("auto_connect");
inline const QString kNotifications = QStringLiteral("notifications");
inline const QString kAutoConnectNetworkType = QStringLiteral("auto_connect_network_type");
// This machine's identifier for device registration when the host has none.
inline const QString kDeviceFingerprint = QStringLiteral("device_fingerprint");

} // namespace kestrow::SettingsKeys
