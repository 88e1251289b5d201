// The network signature and which path updates lead to a reconnect check.
#include "platform/NetworkSignature.h"

#include <QTest>

using namespace kestrow::runner;

// Tests how a list of interface names becomes a signature, and how PathUpdateFilter uses
// successive signatures to decide whether a reconnect check is due. networkSignature drops names
// with the tunnel prefix, sorts the rest, joins them with commas and appends the up or down state.
// The filter compares each signature with the one before it and asks for a check only when it
// differs, the path is up and it is not the first update. The last test chains the two.
class NetworkSignatureTest : public QObject {
    Q_OBJECT
private slots:
    void signature_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("satisfied");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("signature");
        QTest::newRow("sorted ascending") << QStringList{"wlan0", "eth0", "enp3s0"} << true << "tun"
                                          << "enp3s0,eth0,wlan0|up";
        QTest::newRow("not satisfied") << QStringList{"eth0"} << false << "tun"
                                       << "eth0|down";
        QTest::newRow("no interfaces, up") << QStringList{} << true << "tun"
                                           << "|up";
        QTest::newRow("no interfaces, down") << QStringList{} << false << "tun"
                                             << "|down";
        QTest::newRow("tunnels left out") << QStringList{"tun0", "eth0", "tun12"} << true << "tun"
                                          << "eth0|up";
        // Once the tunnel is dropped, the result is the same as for no interfaces at all.
        QTest::newRow("only tunnels") << QStringList{"tun0"} << false << "tun"
                                      << "|down";
        QTest::newRow("prefix counts only at the start") << QStringList{"mytun0", "eth0"} << true << "tun"
                                                         << "eth0,mytun0|up";
        QTest::newRow("prefix is case-sensitive") << QStringList{"TUN0"} << true << "tun"
                                                  << "TUN0|up";
        // Sorting goes by character code, not by locale: "B" is 0x42 and "a" is 0x61.
        QTest::newRow("upper case sorts first") << QStringList{"b", "a", "B"} << true << "tun"
                                                << "B,a,b|up";
        // "utun3" goes, but "tun0" stays because it does not start with "utun".
        QTest::newRow("another platform's prefix") << QStringList{"utun3", "en0", "tun0"} << true << "utun"
                                                   << "en0,tun0|up";
        QTest::newRow("empty prefix leaves none out") << QStringList{"tun0"} << true << ""
                                                      << "tun0|up";
    }
    void signature() {
        QFETCH(QStringList, names);
        QFETCH(bool, satisfied);
        QFETCH(QString, prefix);
        QFETCH(QString, signature);
        QCOMPARE(networkSignature(names, satisfied, prefix), signature);
    }

    void platformPrefixLeavesTheTunnelOut() {
        // Without a third argument the default prefix applies, and it has to cover "tun0".
        QCOMPARE(networkSignature({"tun0", "eth0"}, true), QStringLiteral("eth0|up"));
    }

    // Each step is a signature; the path counts as satisfied exactly when it ends in "|up".
    void filter_data() {
        QTest::addColumn<QStringList>("signatures");
        QTest::addColumn<QList<bool>>("scheduled");
        QTest::newRow("first update never schedules") << QStringList{"eth0|up"} << QList<bool>{false};
        // The first update only sets the baseline, even while down; the second differs from it and
        // is up, so it schedules.
        QTest::newRow("first update while down")
            << QStringList{"|down", "eth0|up"} << QList<bool>{false, true};
        QTest::newRow("equal signature does nothing")
            << QStringList{"eth0|up", "eth0|up", "eth0|up"} << QList<bool>{false, false, false};
        QTest::newRow("new shape while up")
            << QStringList{"eth0|up", "eth0,wlan0|up"} << QList<bool>{false, true};
        // Going down schedules nothing but is still remembered. Otherwise the return to "eth0|up"
        // would look unchanged and the check would be lost.
        QTest::newRow("network away and back")
            << QStringList{"eth0|up", "eth0|down", "eth0|up"} << QList<bool>{false, false, true};
        QTest::newRow("down twice, then another network")
            << QStringList{"eth0|up", "|down", "|down", "wlan0|up"} << QList<bool>{false, false, false, true};
        // Only the directly preceding signature counts, so returning to "a|up" is a change again.
        QTest::newRow("every change schedules its own check")
            << QStringList{"a|up", "a,b|up", "a|up"} << QList<bool>{false, true, true};
    }
    void filter() {
        QFETCH(QStringList, signatures);
        QFETCH(QList<bool>, scheduled);
        PathUpdateFilter filter;
        // Empty means no update so far; a real signature contains at least the bar and the state.
        QVERIFY(filter.lastSignature().isEmpty());
        for (qsizetype i = 0; i < signatures.size(); ++i) {
            const QString& signature = signatures[i];
            QCOMPARE(filter.update(signature, signature.endsWith("|up")), scheduled[i]);
            // The signature is stored on every update, including those that schedule nothing.
            QCOMPARE(filter.lastSignature(), signature);
        }
    }

    void tunnelAppearingIsNoChange() {
        PathUpdateFilter filter;
        QVERIFY(!filter.update(networkSignature({"eth0"}, true), true));
        // tun0 is dropped before the filter sees the list, so all three updates carry "eth0|up". A
        // tunnel coming up therefore cannot trigger a reconnect check.
        QVERIFY(!filter.update(networkSignature({"eth0", "tun0"}, true), true));
        QVERIFY(!filter.update(networkSignature({"eth0"}, true), true));
        QCOMPARE(filter.lastSignature(), QStringLiteral("eth0|up"));
    }
};

QTEST_GUILESS_MAIN(NetworkSignatureTest)
#include "NetworkSignatureTest.moc"
