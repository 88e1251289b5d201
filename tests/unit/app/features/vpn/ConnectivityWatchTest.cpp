// What the connectivity watch reports for the system service's readings and for the machine's interfaces.
#include "features/vpn/infrastructure/ConnectivityWatch.h"

#include <QTest>

using namespace kestrow;
using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

// Two static mappings to NetworkKind are checked: one from the reachability and medium that Qt
// reports, one from a list of network interfaces. In the first, reachability comes before the
// medium: without a reachable network the list is empty, otherwise the medium picks its single
// entry.
class ConnectivityWatchTest : public QObject {
    Q_OBJECT

private slots:
    void serviceReadings_data() {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<Medium>("medium");
        QTest::addColumn<QList<NetworkKind>>("kinds");
        QTest::newRow("wifi online") << Reachability::Online << Medium::WiFi << QList{NetworkKind::Wifi};
        QTest::newRow("cellular") << Reachability::Online << Medium::Cellular << QList{NetworkKind::Mobile};
        // Local reachability is enough; the network need not lead to the internet.
        QTest::newRow("ethernet, local only")
            << Reachability::Local << Medium::Ethernet << QList{NetworkKind::Ethernet};
        // The glib backend cannot tell the medium: a reachable network is a local one.
        QTest::newRow("medium unknown")
            << Reachability::Online << Medium::Unknown << QList{NetworkKind::Ethernet};
        // An unlisted medium still yields an entry, unlike a missing network, which yields none.
        QTest::newRow("bluetooth") << Reachability::Site << Medium::Bluetooth << QList{NetworkKind::Other};
        // The medium still says Wi-Fi, but it is ignored once the network is disconnected.
        QTest::newRow("disconnected") << Reachability::Disconnected << Medium::WiFi << QList<NetworkKind>{};
        QTest::newRow("unknown") << Reachability::Unknown << Medium::Ethernet << QList<NetworkKind>{};
    }
    void serviceReadings() {
        QFETCH(Reachability, reachability);
        QFETCH(Medium, medium);
        QFETCH(QList<NetworkKind>, kinds);
        QCOMPARE(ConnectivityWatch::kindsFor(reachability, medium), kinds);
    }

    void loopbackIsNoNetwork() {
        const QNetworkInterface loopback = QNetworkInterface::interfaceFromName("lo");
        // Without this check, a machine with no interface named "lo" could pass the next line for
        // the wrong reason.
        QVERIFY(loopback.isValid());
        QVERIFY(ConnectivityWatch::kindsOf({loopback}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ConnectivityWatchTest)
#include "ConnectivityWatchTest.moc"
