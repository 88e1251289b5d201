// Tells the application when the machine's connectivity changed, with the kinds of connection active
// after the change. The system's network information service is used where one of its backends loads;
// without one, the machine's own interfaces are watched instead.
#pragma once

#include "features/vpn/domain/NetworkKind.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>
#include <memory>

class QTimer;

namespace kestrow {

class ConnectivityWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterfacePollInterval{3};

    using QObject::QObject;

    // The watch for this process: the network information service when a backend loads, else a poll of
    // the interfaces.
    static std::shared_ptr<ConnectivityWatch> start();

    // What the network information service's reading means. Backends that cannot tell the medium (the
    // glib one) report a reachable network as Ethernet: it is a local network either way.
    static QList<NetworkKind> kindsFor(QNetworkInformation::Reachability reachability,
                                       QNetworkInformation::TransportMedium medium);
    // The kinds of the interfaces that are up and carry traffic, each kind once; loopback and tunnels
    // (our own among them) are no connection to a network.
    static QList<NetworkKind> kindsOf(const QList<QNetworkInterface>& interfaces);

signals:
    // Only on a change, never for the state found at start.
    void changed(QList<kestrow::NetworkKind> active);
};

} // namespace kestrow
