// The connection states as values: which fields make two states equal, when the tunnel counts as up, and
// the byte counters' texts.
#include "features/vpn/application/ConnectionState.h"

#include <QTest>

using namespace kestrow;
using namespace std::chrono_literals;

// Plain value checks with no fixture: the helpers below build a node and a connection, and the
// tests compare or format the results. The registration lets a whole ConnectionState be a table
// column. Equality is tested at three levels, from the statistics and the connection up to the
// state that holds both. Where two values must differ, they mostly differ in one field, so a
// failure points to the field that the comparison misses.
Q_DECLARE_METATYPE(kestrow::ConnectionState)

namespace {

// The country is the same for each node, so tests vary the id and the name only.
VpnNode node(const QString& id, const QString& name) {
    return VpnNode({.id = id, .name = name, .country = "DE", .countryName = "Germany"});
}

// startedAt is left unset; a test that needs a start time assigns it afterwards.
ActiveConnection connection(const QString& id, const QString& status, const VpnNode& at) {
    return ActiveConnection{.id = id, .node = at, .protocol = "vless_reality", .status = status};
}

} // namespace

class ConnectionStateTest : public QObject {
    Q_OBJECT
private slots:
    void formatsBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0B";
        QTest::newRow("512") << qint64(512) << "512B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0KB";
        // Units step by 1024, with one decimal for kilobytes and megabytes: 1536 / 1024 = 1.5.
        QTest::newRow("1536") << qint64(1536) << "1.5KB";
        // The unit follows from the byte count before rounding. 1'048'575 / 1024 is 1023.999,
        // which rounds to 1024.0 but stays in KB, since the count is still one byte short of a
        // megabyte.
        QTest::newRow("below a megabyte") << qint64(1'048'575) << "1024.0KB";
        QTest::newRow("one megabyte") << qint64(1'048'576) << "1.0MB";
        QTest::newRow("below a gigabyte") << qint64(1'073'741'823) << "1024.0MB";
        // Gigabytes get two decimals, unlike the smaller units.
        QTest::newRow("one gigabyte") << qint64(1'073'741'824) << "1.00GB";
        QTest::newRow("three gigabytes") << qint64(3'221'225'472) << "3.00GB";
    }
    void formatsBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The same count goes through both counters, so upload and download have to format alike.
        QCOMPARE((ConnectionStats{.upload = bytes}.uploadFormatted()), text);
        QCOMPARE((ConnectionStats{.download = bytes}.downloadFormatted()), text);
    }

    void statesCompareByTheirOwnFields() {
        const ConnectionStats some{.upload = 1, .download = 2, .latency = 3, .uptime = 4s};
        const auto a = connection("c-1", "connected", node("n-1", "Frankfurt"));

        QCOMPARE(ConnectionState::idle(), ConnectionState::idle());
        QVERIFY(ConnectionState::idle() != ConnectionState::connecting());
        QCOMPARE(ConnectionState::failed("x"), ConnectionState::failed("x"));
        // The message is part of a failed state, so a second failure with another text counts as a
        // change.
        QVERIFY(ConnectionState::failed("x") != ConnectionState::failed("y"));
        QCOMPARE(ConnectionState::connected(a, some), ConnectionState::connected(a, some));
        // Only the statistics differ here, so new traffic figures alone make a new state.
        QVERIFY(ConnectionState::connected(a, some) != ConnectionState::connected(a, zeroStats));
        QVERIFY(ConnectionState::connected(a, zeroStats) !=
                ConnectionState::connected(a.withStatus("connecting"), zeroStats));
        // The node is reused from a, which leaves the id as the only difference.
        QVERIFY(ConnectionState::connected(a, zeroStats) !=
                ConnectionState::connected(connection("c-2", "connected", a.node), zeroStats));
    }

    // Only a connection the tunnel reported up protects: not a switch whose new grant is still coming up.
    void theTunnelIsUpOnlyWhenConnectedAndReportedUp_data() {
        QTest::addColumn<ConnectionState>("state");
        QTest::addColumn<bool>("up");
        const auto frankfurt = connection("c-1", "connected", node("n-1", "Frankfurt"));
        QTest::newRow("connected") << ConnectionState::connected(frankfurt, zeroStats) << true;
        // The state is of the connected kind, but the connection inside it reports "connecting";
        // tunnelUp has to look at both.
        QTest::newRow("connected, grant still connecting")
            << ConnectionState::connected(frankfurt.withStatus("connecting"), zeroStats) << false;
        QTest::newRow("idle") << ConnectionState::idle() << false;
        QTest::newRow("preparing") << ConnectionState::preparing() << false;
        QTest::newRow("connecting") << ConnectionState::connecting() << false;
        QTest::newRow("disconnecting") << ConnectionState::disconnecting() << false;
        QTest::newRow("failed") << ConnectionState::failed("Connection timed out.") << false;
    }
    void theTunnelIsUpOnlyWhenConnectedAndReportedUp() {
        QFETCH(ConnectionState, state);
        QFETCH(bool, up);
        QCOMPARE(state.tunnelUp(), up);
    }

    // Node, protocol and start time all differ below and the two still compare equal. Code that
    // reacts to differences therefore misses a change of these fields unless the id or the status
    // changes too.
    void connectionsCompareByIdAndStatusOnly() {
        const auto a = connection("c-1", "connected", node("n-1", "Frankfurt"));
        auto other = connection("c-1", "connected", node("n-9", "Paris"));
        other.protocol = "nembra";
        other.startedAt = QDateTime::currentDateTime();
        QCOMPARE(a, other);
        QVERIFY(a != a.withStatus("connecting"));
    }

    void statsCompareByAllFourFields() {
        const ConnectionStats base{.upload = 1, .download = 2, .latency = 3, .uptime = 4s};
        QCOMPARE(base, base);
        // Each variant changes exactly one field of base, so leaving any of the four out of the
        // comparison makes one of these checks fail.
        for (const ConnectionStats& changed :
             {ConnectionStats{.upload = 9, .download = 2, .latency = 3, .uptime = 4s},
              ConnectionStats{.upload = 1, .download = 9, .latency = 3, .uptime = 4s},
              ConnectionStats{.upload = 1, .download = 2, .latency = 9, .uptime = 4s},
              ConnectionStats{.upload = 1, .download = 2, .latency = 3, .uptime = 9s}})
            QVERIFY(base != changed);
        QCOMPARE(zeroStats, ConnectionStats{});
    }
};

QTEST_GUILESS_MAIN(ConnectionStateTest)
#include "ConnectionStateTest.moc"
