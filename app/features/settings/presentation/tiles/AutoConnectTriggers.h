// When the client connects by itself: when it starts with the desktop session, and when the machine joins
// a Wi-Fi (or wired) or a mobile-data network. The start-up trigger is the host's autostart entry; the
// network triggers are read by the home screen's network watch and told to the host for its own reconnect.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class PreferenceStore;
class VpnPlatformInterface;

class AutoConnectTriggers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the settings screen")

    /// Which rows the feature switches offer; none of them hides the group.
    Q_PROPERTY(bool bootOffered READ bootOffered CONSTANT)
    Q_PROPERTY(bool networkOffered READ networkOffered CONSTANT)
    Q_PROPERTY(bool offered READ offered CONSTANT)
    Q_PROPERTY(bool boot READ boot NOTIFY changed)
    Q_PROPERTY(bool wifi READ wifi NOTIFY changed)
    Q_PROPERTY(bool mobile READ mobile NOTIFY changed)

public:
    static inline const QString kBootKey = QStringLiteral("auto_connect_boot");
    static inline const QString kWifiKey = QStringLiteral("auto_connect_on_wifi");
    static inline const QString kMobileKey = QStringLiteral("auto_connect_on_mobile");
    static inline const QString kNetworkKey = QStringLiteral("auto_connect_network");

    // Reads the stored triggers; the feature switches are read once, here.
    AutoConnectTriggers(PreferenceStore& preferences, std::shared_ptr<VpnPlatformInterface> platform,
                        QObject* parent = nullptr);

    bool bootOffered() const { return bootOffered_; }
    bool networkOffered() const { return networkOffered_; }
    bool offered() const { return offered_; }
    bool boot() const { return boot_; }
    bool wifi() const { return wifi_; }
    bool mobile() const { return mobile_; }

    Q_INVOKABLE void setBoot(bool enabled);
    Q_INVOKABLE void setWifi(bool enabled);
    Q_INVOKABLE void setMobile(bool enabled);
    // The system's network settings, where a desktop keeps its always-on connections.
    Q_INVOKABLE void openNetworkSettings();

signals:
    void changed();

private:
    void store();

    PreferenceStore& preferences_;
    std::shared_ptr<VpnPlatformInterface> platform_;
    const bool bootOffered_;
    const bool networkOffered_;
    const bool offered_;
    bool boot_;
    bool wifi_;
    bool mobile_;
};

} // namespace kestrow
