// What a connect reads from the user's preferences: the pinned node, the protocol and multi-hop settings,
// this installation's device id, the kill switch and split tunnelling.
//
// A write that fails never fails the connect: the pin then holds for this process only (its controller
// keeps it), and a device id is made up again on the next connect.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow {

class PreferenceStore;

class ConnectionPreferences {
public:
    static inline const QString kPinnedNodeIdKey = QStringLiteral("pinned_node_id");
    static inline const QString kPinnedProtocolKey = QStringLiteral("pinned_protocol");
    static inline const QString kPreferredProtocolKey = QStringLiteral("preferred_protocol");
    static inline const QString kMultiHopKey = QStringLiteral("multi_hop_enabled");
    static inline const QString kDeviceIdKey = QStringLiteral("device_connect_uuid");
    static inline const QString kKillSwitchKey = QStringLiteral("kill_switch");
    static inline const QString kSplitTunnelingKey = QStringLiteral("split_tunneling");
    static inline const QString kSplitTunnelAppsKey = QStringLiteral("split_tunnel_apps");

    // The node the user picked and the protocol picked with it; both none once the backend may choose.
    struct Pin {
        std::optional<QString> nodeId;
        std::optional<QString> protocol;
    };

    // The store must outlive this object; the application's is PreferenceStore::instance().
    explicit ConnectionPreferences(PreferenceStore& store);

    Pin pin() const;
    // A pin without a node is forgotten whole.
    void savePin(const Pin& pin);
    // The protocol chosen in the settings, "auto" included.
    std::optional<QString> preferredProtocol() const;
    bool multiHop() const;
    // Made up and stored on first use, so the backend knows this installation again on the next run.
    QString deviceId();
    bool killSwitch() const;
    // The applications kept out of the tunnel; none while split tunnelling is off.
    QStringList splitTunnelApps() const;

private:
    PreferenceStore& store_;
};

} // namespace kestrow
