// The home screen of the real client, driven through its automation socket against the devserver and the
// helper daemon with its simulated engine: connecting with one tap, the live figures, picking a stealth
// server on the location screen, disconnecting — and a connect that fails because the helper is not
// running, which the screen shows as not connected. Each state is kept as a screenshot.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "helper/HelperFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// The devserver is told to slow connects down so that the screen's busy state can be seen and tapped.
const QStringList kSlowConnect{"--connect-delay-ms", "3000"};

bool textIs(const json& value, const char* expected) {
    return value == expected;
}

} // namespace

class HomeE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void connectPickAStealthServerAndDisconnect() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        QCOMPARE(textOf(client, "homeStatusLabel"), QString("EXPOSED"));
        QCOMPARE(textOf(client, "homeLatency"), QString("—"));
        keepHome(*session, "home-idle.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "CONNECTING…");
        if (QTest::currentTestFailed())
            return;
        // The busy dial takes no second request.
        QVERIFY(client.click("homeDial").value("ok", false));
        keepHome(*session, "home-connecting.png");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(session->devServer().output().count("POST /api/v1/connections/connect"), 1);

        const QRegularExpression clock("^\\d\\d:\\d\\d:\\d\\d$");
        const QString started = textOf(client, "homeTimer");
        QVERIFY2(clock.match(started).hasMatch(), qPrintable(started));
        const AutomationClient::Poll ticking = client.waitFor(
            "homeTimer", "text",
            [&](const json& text) { return text.is_string() && text != started.toStdString(); },
            kSettleLimit);
        QVERIFY2(ticking.satisfied, describe(ticking.lastAnswer));
        QVERIFY(textOf(client, "homeLatency").endsWith(" ms"));
        QCOMPARE(textOf(client, "homeProtocolBadge"), QString("Solvane Protocol"));
        QVERIFY(!client.visible("stealthPanel").value("value", true));

        // Traffic into the tunnel shows in the upload figure within a statistics sample or two.
        const QString uploadBefore = textOf(client, "homeUpload");
        QCOMPARE(session->network().sendUdp("172.19.34.2", 9, 40), 40);
        const AutomationClient::Poll rising = client.waitFor(
            "homeUpload", "text",
            [&](const json& text) { return text.is_string() && text != uploadBefore.toStdString(); },
            kSettleLimit);
        QVERIFY2(rising.satisfied, describe(rising.lastAnswer));
        keepHome(*session, "home-connected-solvane.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "homeLocationPill");
        QCOMPARE(route(client, "/locations", "/home"), QStringList({"/locations"}));
        clickWhenShown(client, "node_de-fra-1-nembra");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/locations"), QStringList({"/home"}));
        expectHomeStatus(client, "PROTECTED");
        const AutomationClient::Poll stealth = client.waitFor(
            "homeProtocolBadge", "text", [](const json& text) { return textIs(text, "Nembra Protocol"); },
            kConnectLimit);
        QVERIFY2(stealth.satisfied, describe(stealth.lastAnswer));
        const AutomationClient::Poll panel = client.waitForVisible("stealthPanel", kSettleLimit);
        QVERIFY2(panel.satisfied, describe(panel.lastAnswer));
        QCOMPARE(textOf(client, "stealthTag"), QString("STEALTH ACTIVE"));
        // The grant names only the country's code, which stands for its name too.
        QCOMPARE(textOf(client, "homeLocationText"), QString("DE"));
        keepHome(*session, "home-connected-nembra.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "EXPOSED");
        QVERIFY(!client.visible("homeTimer").value("value", true));
        QCOMPARE(textOf(client, "homeDownload"), QString("—"));
        QTRY_VERIFY_WITH_TIMEOUT(simulatedEngines(session->network()).isEmpty(), 10000);
    }

    void helperNotRunningShowsTheFailureAsIdle() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        session->helper()->crash();
        AutomationClient& client = session->automation();

        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "CONNECTING…");
        expectHomeStatus(client, "EXPOSED");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(textOf(client, "homeExposedNotice"), QString("Your real IP is visible"));
        QCOMPARE(textOf(client, "homeDialHint"), QString("TAP TO CONNECT"));
        QCOMPARE(textOf(client, "homeLatency"), QString("—"));
        QVERIFY(simulatedEngines(session->network()).isEmpty());
        keepHome(*session, "home-failed.png");
        if (QTest::currentTestFailed())
            return;

        // A failure is not busy: the next tap tries again, and the backend's record of the failed attempt
        // is cleared on the way.
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "CONNECTING…");
        QTRY_VERIFY2_WITH_TIMEOUT(
            session->devServer().output().count("POST /api/v1/connections/connect 200") == 2,
            session->devServer().output(), 20000);
        const QByteArray backend = session->devServer().output();
        QVERIFY2(backend.contains("POST /api/v1/connections/connect 400") &&
                     backend.contains("DELETE /api/v1/connections/"),
                 backend.constData());
        expectHomeStatus(client, "EXPOSED");
    }

    // "Remember me" off ends the session at the next start, not within the run that signed in.
    void aSessionNotRememberedLastsUntilTheNextStart() {
        QString error;
        const std::unique_ptr<ClientSession> session =
            ClientSession::open({.helper = true, .systemLocale = "en_US.UTF-8"}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "loginRememberMe");
        QVERIFY(isFalse(value(client, "loginRememberMe", "checked")));
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
        const AutomationClient::Poll settled =
            client.waitFor("homeDialSection", "settled", isTrue, kSettleLimit);
        QVERIFY2(settled.satisfied, describe(settled.lastAnswer));

        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
        QCOMPARE(locationOf(client), QString("/home"));
        QVERIFY(!session->devServer().output().contains("401"));
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "EXPOSED");
        if (QTest::currentTestFailed())
            return;

        session->stopClient();
        const std::optional<QString> restart = session->startClient();
        QVERIFY2(!restart, qPrintable(restart.value_or(QString())));
        QCOMPARE(route(session->automation(), "/login"), QStringList({"/", "/login"}));
    }

private:
    // A session with the helper and a slow backend, signed in with the demo account and on the home screen;
    // nothing when a step failed.
    std::unique_ptr<ClientSession> signedInSession() {
        return kestrow::testing::signedInSession(
            {.helper = true, .devServerArguments = kSlowConnect, .systemLocale = "en_US.UTF-8"});
    }

    // The screen once the last change of state has finished moving.
    void keepHome(ClientSession& session, const QString& name) {
        const AutomationClient::Poll settled =
            session.automation().waitFor("homeDialSection", "settled", isTrue, kSettleLimit);
        QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
        keepScreen(session, name);
    }
};

QTEST_GUILESS_MAIN(HomeE2ETest)
#include "HomeE2ETest.moc"
