/*
 * Reports which kinds of network are active and signals when they change. The source is chosen
 * once at the start: Qt's network information service if a backend loads, otherwise a timer that
 * polls the interfaces. Either source records the current kinds on construction and emits only
 * when a later reading differs, so the starting state itself is not signalled.
 */
#include "features/vpn/infrastructure/ConnectivityWatch.h"

#include <QLoggingCategory>
#include <QTimer>

namespace kestrow {

namespace {

Q_LOGGING_CATEGORY(lcConnectivity, "kestrow.connectivity")

QList<NetworkKind> currentKinds() {
    // The instance is null until a backend has been loaded, so this may run only after the check
    // in start has succeeded.
    const QNetworkInformation* information = QNetworkInformation::instance();
    return ConnectivityWatch::kindsFor(information->reachability(), information->transportMedium());
}

// Follows the service's signals; both the reachability and the medium change the reported kinds.
class ServiceWatch : public ConnectivityWatch {
public:
    ServiceWatch()
        : last_(currentKinds()) {
        const QNetworkInformation* information = QNetworkInformation::instance();
        connect(information, &QNetworkInformation::reachabilityChanged, this, &ServiceWatch::refresh);
        connect(information, &QNetworkInformation::transportMediumChanged, this, &ServiceWatch::refresh);
    }

private:
    // Rereads both values whichever signal fired; if one transition raises both signals, a second
    // call that finds the same list emits nothing.
    void refresh() {
        const QList<NetworkKind> kinds = currentKinds();
        if (kinds == last_)
            return;
        // Stored before the signal goes out, so a directly connected slot that leads back here
        // compares against the new list.
        last_ = kinds;
        emit changed(kinds);
    }

    QList<NetworkKind> last_;
};

// Interfaces have no change signal, so they are read every few seconds and compared.
class InterfaceWatch : public ConnectivityWatch {
public:
    InterfaceWatch()
        : last_(kindsOf(QNetworkInterface::allInterfaces())) {
        timer_.setInterval(kInterfacePollInterval);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const QList<NetworkKind> kinds = kindsOf(QNetworkInterface::allInterfaces());
            if (kinds == last_)
                return;
            last_ = kinds;
            emit changed(kinds);
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QList<NetworkKind> last_;
};

} // namespace

std::shared_ptr<ConnectivityWatch> ConnectivityWatch::start() {
    // Tries in order a backend already loaded, the platform's default and then "glib" by name,
    // stopping at the first that works.
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend() ||
        QNetworkInformation::load(QStringLiteral("glib")))
        return std::make_shared<ServiceWatch>();
    qCInfo(lcConnectivity) << "no network information backend; watching the interfaces";
    return std::make_shared<InterfaceWatch>();
}

QList<NetworkKind> ConnectivityWatch::kindsFor(QNetworkInformation::Reachability reachability,
                                               QNetworkInformation::TransportMedium medium) {
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Unknown reachability counts as offline; local or site reachability counts as connected even
    // without the internet.
    if (reachability == Reachability::Disconnected || reachability == Reachability::Unknown)
        return {};
    switch (medium) {
    case Medium::WiFi:
        return {NetworkKind::Wifi};
    case Medium::Cellular:
        return {NetworkKind::Mobile};
    case Medium::Bluetooth:
        return {NetworkKind::Other};
    case Medium::Ethernet:
    case Medium::Unknown:
        break;
    }
    // A reachable network whose medium is unknown is reported as Ethernet, so it is not mistaken
    // for being offline.
    return {NetworkKind::Ethernet};
}

QList<NetworkKind> ConnectivityWatch::kindsOf(const QList<QNetworkInterface>& interfaces) {
    QList<NetworkKind> kinds;
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // An interface counts only when it is both enabled and running, which leaves out an
        // adapter that is switched on but has no link.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkKind kind = NetworkKind::Other;
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            kind = NetworkKind::Ethernet;
            break;
        case QNetworkInterface::Wifi:
            kind = NetworkKind::Wifi;
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee80216:
            kind = NetworkKind::Mobile;
            break;
        case QNetworkInterface::Virtual:
        case QNetworkInterface::Loopback:
        case QNetworkInterface::Unknown:
            // Tunnels report no hardware type; our own coming and going is no change of network.
            continue;
        // Types not named above, PPP for instance, stay Other.
        default:
            break;
        }
        // Each kind is listed once, at its first interface: two Ethernet cards and one Wi-Fi card
        // give Ethernet, Wifi. With no usable interface the list stays empty.
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    return kinds;
}

} // namespace kestrow
