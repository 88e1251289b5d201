// When the home screen connects by itself: on opening and after a connectivity change, only from an idle
// connection and only when the user's choices ask for it.
#include "features/vpn/presentation/AutoConnectRule.h"

#include "HomeStates.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

using Kind = AutoConnectRule::NetworkKind;
using Kinds = QList<Kind>;

// Each test hands a row of switches, networks and a connection state to a static function of
// AutoConnectRule and compares its yes or no. The slots ending in _data fill tables, and Qt Test
// runs the slot of the same name once per row. homeState turns the state's short name into a real
// ConnectionState. The tests share no fields, so neither their order nor a failing row affects the
// others.
class AutoConnectRuleTest : public QObject {
    Q_OBJECT
private slots:
    void onOpen_data() {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("connects");
        QTest::newRow("on, idle") << true << "idle" << true;
        QTest::newRow("off, idle") << false << "idle" << false;
        QTest::newRow("on, connection exists") << true << "connected" << false;
        QTest::newRow("on, connecting") << true << "connecting" << false;
        // A failed attempt blocks the automatic connect just as a running one does, although a tap
        // on the dial would retry it.
        QTest::newRow("on, failed") << true << "failed" << false;
    }
    void onOpen() {
        // QFETCH finds a column by its name and type, so both must match the addColumn call
        // exactly; a mismatch shows up only when the test runs.
        QFETCH(bool, autoConnect);
        QFETCH(QString, state);
        QFETCH(bool, connects);
        QCOMPARE(AutoConnectRule::connectsOnOpen({.autoConnect = autoConnect}, homeState(state)), connects);
    }

    void onNetworkChange_data() {
        QTest::addColumn<Kinds>("active");
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("onWifi");
        QTest::addColumn<bool>("onMobile");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("connects");
        QTest::newRow("wifi with wifi choice")
            << Kinds{Kind::Wifi} << false << true << false << "idle" << true;
        // The Wi-Fi switch covers a cable too, so Ethernet with only onWifi set connects.
        QTest::newRow("ethernet counts as wifi")
            << Kinds{Kind::Ethernet} << false << true << false << "idle" << true;
        QTest::newRow("wifi with mobile choice only")
            << Kinds{Kind::Wifi} << false << false << true << "idle" << false;
        QTest::newRow("mobile with mobile choice")
            << Kinds{Kind::Mobile} << false << false << true << "idle" << true;
        // The general switch is enough by itself: onMobile is off here, yet the mobile network
        // connects.
        QTest::newRow("mobile with general choice")
            << Kinds{Kind::Mobile} << true << false << false << "idle" << true;
        // All three switches are on and the state is idle, so only the kind of network can cause
        // the refusal.
        QTest::newRow("no usable network") << Kinds{Kind::Other} << true << true << true << "idle" << false;
        QTest::newRow("network gone") << Kinds{} << true << true << true << "idle" << false;
        QTest::newRow("nothing chosen")
            << Kinds{Kind::Wifi, Kind::Mobile} << false << false << false << "idle" << false;
        // Network and switches equal those of the first row; only the state differs, which shows
        // that a failure alone holds the connect back.
        QTest::newRow("wifi after a failure")
            << Kinds{Kind::Wifi} << false << true << false << "failed" << false;
        QTest::newRow("wifi while connected")
            << Kinds{Kind::Wifi} << true << true << false << "connected" << false;
    }
    void onNetworkChange() {
        QFETCH(Kinds, active);
        QFETCH(bool, autoConnect);
        QFETCH(bool, onWifi);
        QFETCH(bool, onMobile);
        QFETCH(QString, state);
        QFETCH(bool, connects);
        const AutoConnectRule::Preferences choices{
            .autoConnect = autoConnect, .onWifi = onWifi, .onMobile = onMobile};
        QCOMPARE(AutoConnectRule::connectsOnNetworkChange(active, choices, homeState(state)), connects);
    }

    // Idle is the one state here that passes. Connecting stands for a connection begun during the
    // wait, failed for an attempt that ended in it.
    void armedConnectNeedsTheStateStillIdle() {
        QVERIFY(AutoConnectRule::stillIdle(homeState("idle")));
        QVERIFY(!AutoConnectRule::stillIdle(homeState("connecting")));
        QVERIFY(!AutoConnectRule::stillIdle(homeState("failed")));
    }

    void watchesNetworkWhenEitherSwitchIsOn() {
        QVERIFY(!AutoConnectRule::watchesNetwork(false, false));
        QVERIFY(AutoConnectRule::watchesNetwork(true, false));
        QVERIFY(AutoConnectRule::watchesNetwork(false, true));
    }
};

QTEST_GUILESS_MAIN(AutoConnectRuleTest)
#include "AutoConnectRuleTest.moc"
