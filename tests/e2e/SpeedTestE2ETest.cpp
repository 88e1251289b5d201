// The speed test of the real client against the devserver, opened from the profile drawer and driven
// through its automation socket: a whole run reaches "done" with both speeds above zero and a ping, and
// "again" runs it anew; a run left halfway through (the page closed during the download) leaves no transfer
// running on the server.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "SignedHttp.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Latency, two phases of 9 s, and the stragglers of each.
constexpr std::chrono::milliseconds kRunLimit{40000};

json transfers(ClientSession& session) {
    json running;
    session.insideNetwork(
        [&] { running = SignedHttp(session.devServer()).admin("GET", "/admin/speed-test").data; });
    return running;
}

// Signed in, and from the drawer on the speed test's screen; nothing when a step failed.
std::unique_ptr<ClientSession> onTheSpeedTest() {
    std::unique_ptr<ClientSession> session = signedInSession({.systemLocale = "en_US.UTF-8"});
    if (session)
        openFromDrawer(session->automation(), "drawerSpeedTest", "/speed-test");
    return QTest::currentTestFailed() ? nullptr : std::move(session);
}

void expectPhase(AutomationClient& client, const char* phase, std::chrono::milliseconds limit) {
    const AutomationClient::Poll reached = client.waitFor(
        "speedScreen", "phase", [phase](const json& value) { return value == phase; }, limit);
    QVERIFY2(reached.satisfied, describe(reached.lastAnswer));
}

double figure(AutomationClient& client, const char* objectName) {
    bool number = false;
    const double value = textOf(client, objectName).toDouble(&number);
    return number ? value : -1;
}

} // namespace

class SpeedTestE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aWholeRunMeasuresEveryFigure() {
        const std::unique_ptr<ClientSession> session = onTheSpeedTest();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        expectPhase(client, "idle", kSettleLimit);
        QCOMPARE(textOf(client, "speedDownload"), QString("—"));

        clickWhenShown(client, "speedGauge");
        expectPhase(client, "download", kSettleLimit);
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "e2e-speed-test-download.png");
        expectPhase(client, "done", kRunLimit);
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "e2e-speed-test-done.png");
        QVERIFY2(figure(client, "speedDownload") > 0, qPrintable(textOf(client, "speedDownload")));
        QVERIFY2(figure(client, "speedUpload") > 0, qPrintable(textOf(client, "speedUpload")));
        QVERIFY2(figure(client, "speedPing") >= 0, qPrintable(textOf(client, "speedPing")));
        QCOMPARE(textOf(client, "speedLoss"), QString("0"));
        QVERIFY(figure(client, "speedJitter") >= 0);
        const json after = transfers(*session);
        QCOMPARE(after.value("downloads", -1), 0);
        QCOMPARE(after.value("uploads", -1), 0);

        // Again: the figures start over.
        clickWhenShown(client, "speedAgain");
        expectPhase(client, "download", kSettleLimit);
        QCOMPARE(textOf(client, "speedDownload"), QString("—"));
    }

    void closingTheScreenEndsItsTransfers() {
        const std::unique_ptr<ClientSession> session = onTheSpeedTest();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "speedGauge");
        expectPhase(client, "download", kSettleLimit);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(transfers(*session).value("downloads", 0) >= 2, 10000);

        clickWhenShown(client, "speedBack");
        QCOMPARE(route(client, "/home", "/speed-test"), QStringList({"/home"}));
        // Well before the phase's 9 s would have run out.
        QTRY_COMPARE_WITH_TIMEOUT(transfers(*session).value("downloads", -1), 0, 3000);
        QCOMPARE(transfers(*session).value("uploads", -1), 0);
    }
};

QTEST_GUILESS_MAIN(SpeedTestE2ETest)
#include "SpeedTestE2ETest.moc"
