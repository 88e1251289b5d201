// The status the control channel reports for each connection state: the dial's reading as a word, the
// server, node, protocol and uptime while protected, and the reason after a failed connect.
#include "features/vpn/presentation/RemoteControl.h"

#include "HomeStates.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

class RemoteControlTest : public QObject {
    Q_OBJECT
private slots:
    // The expected maps are compared whole, so a missing key fails and so does one too many: an
    // idle state must not report a node or an uptime.
    void reportsWhatTheDialShows_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVariantMap>("status");
        QTest::newRow("idle") << "idle" << QVariantMap{{"state", "exposed"}};
        // Preparing has no word of its own and gives the same map as idle.
        QTest::newRow("preparing looks idle") << "preparing" << QVariantMap{{"state", "exposed"}};
        QTest::newRow("failed names its reason")
            << "failed" << QVariantMap{{"state", "exposed"}, {"error", "Connection timed out."}};
        QTest::newRow("connecting") << "connecting" << QVariantMap{{"state", "connecting"}};
        // Although the state counts as connected, it is reported as connecting, and the server
        // details stay out until the connection is up.
        QTest::newRow("grant not up yet") << "connected-connecting" << QVariantMap{{"state", "connecting"}};
        QTest::newRow("disconnecting") << "disconnecting" << QVariantMap{{"state", "disconnecting"}};
        // The protocol is given under its display name, and the server as country and city.
        QTest::newRow("connected") << "connected"
                                   << QVariantMap{{"state", "protected"},
                                                  {"server", "Germany, Frankfurt"},
                                                  {"node", "n-1"},
                                                  {"protocol", "Solvane Protocol"},
                                                  {"uptime", qint64(0)}};
    }
    void reportsWhatTheDialShows() {
        QFETCH(QString, state);
        QFETCH(QVariantMap, status);
        // The current time is handed in by the caller, which lets the next test choose its own.
        QCOMPARE(RemoteControl::statusOf(homeState(state), QDateTime::currentDateTimeUtc()), status);
    }

    void uptimeCountsFromTheConnectionsStart() {
        // A fixed start in UTC, with the current time derived from it, keeps the result
        // independent of the real clock and time zone.
        const QDateTime started = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        const ConnectionState connected = ConnectionState::connected(
            ActiveConnection{.id = "c-1",
                             .node = VpnNode({.id = "n-2", .country = "NL", .protocol = "nembra"}),
                             .protocol = "nembra",
                             .status = "connected",
                             .startedAt = started},
            zeroStats);
        // 3725 seconds is 1 hour, 2 minutes and 5 seconds; the status reports the plain number of
        // seconds.
        const QVariantMap status = RemoteControl::statusOf(connected, started.addSecs(3725));
        QCOMPARE(status.value("uptime"), QVariant(qint64(3725)));
        // The connection carries the identifier "nembra", which the status turns into its display
        // name.
        QCOMPARE(status.value("protocol"), QVariant("Nembra Protocol"));
        // A clock that went backwards shows no negative time, as the home screen's timer.
        QCOMPARE(RemoteControl::statusOf(connected, started.addSecs(-5)).value("uptime"),
                 QVariant(qint64(0)));
    }
};

QTEST_GUILESS_MAIN(RemoteControlTest)
#include "RemoteControlTest.moc"
