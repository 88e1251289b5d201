// The real client with the keyboard alone, against the devserver and the helper daemon with its simulated
// engine: from the first start through the onboarding and the sign-in to the home screen, a connect and a
// disconnect on the dial, settings by their shortcut and back, and the quit shortcut — only key presses and
// typing into whatever has the focus, with the focus checked at each step. The focus rings on the sign-in
// and home screens are kept as screenshots.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QTest>

using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

class KeyboardE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void fromTheFirstStartToAConnectionAndOutWithKeysAlone() {
        QString error;
        const std::unique_ptr<ClientSession> session =
            ClientSession::open({.helper = true, .systemLocale = "en_US.UTF-8"}, error);
        QVERIFY2(session, qPrintable(error));
        start(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();

        QCOMPARE(route(client, "/onboarding"), QStringList({"/", "/onboarding"}));
        expectFocus(client, "onboardingNext");
        pressKeys(client, "Shift+Tab");
        expectFocus(client, "onboardingSkip");
        pressKeys(client, "Tab");
        expectFocus(client, "onboardingNext");
        for (int slide = 0; slide < 3 && !QTest::currentTestFailed(); ++slide)
            pressKeys(client, "Return");
        QCOMPARE(route(client, "/login", "/onboarding"), QStringList({"/login"}));

        expectFocus(client, "loginEmail");
        typeIntoFocus(client, DevServerProcess::kDemoEmail);
        pressKeys(client, "Tab");
        expectFocus(client, "loginPassword");
        typeIntoFocus(client, DevServerProcess::kDemoPassword);
        pressKeys(client, "Tab");
        expectFocus(client, "loginPasswordReveal");
        pressKeys(client, "Tab");
        expectFocus(client, "loginRememberMe");
        keepScreen(*session, "keyboard-sign-in.png");
        pressKeys(client, "Shift+Tab");
        pressKeys(client, "Shift+Tab");
        expectFocus(client, "loginPassword");
        if (QTest::currentTestFailed())
            return;
        // Signed out, the settings shortcut does nothing: no page comes over the sign-in.
        QVERIFY(isFalse(value(client, "settingsShortcut", "enabled")));
        pressKeys(client, "Ctrl+,");
        QCOMPARE(textOf(client, "loginEmail"), QString(DevServerProcess::kDemoEmail));
        QVERIFY(value(client, "appStack", "depth") == 1);
        QCOMPARE(locationOf(client), QString("/login"));

        pressKeys(client, "Return");
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
        const AutomationClient::Poll settled =
            client.waitFor("homeDialSection", "settled", isTrue, kSettleLimit);
        QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
        expectFocus(client, "homeDial");

        // Settings by their shortcut, and Escape back to the dial, which has the focus again.
        QVERIFY(isTrue(value(client, "settingsShortcut", "enabled")));
        pressKeys(client, "Ctrl+,");
        QCOMPARE(route(client, "/settings", "/home"), QStringList({"/settings"}));
        pressKeys(client, "Escape");
        QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));
        expectFocus(client, "homeDial");

        // Reached by the keyboard, the dial shows its ring.
        pressKeys(client, "Tab");
        pressKeys(client, "Shift+Tab");
        expectFocus(client, "homeDial");
        QVERIFY(isTrue(value(client, "homeDial", "highlighted")));
        keepScreen(*session, "keyboard-home.png");
        if (QTest::currentTestFailed())
            return;

        pressKeys(client, "Space");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(session->devServer().output().count("POST /api/v1/connections/connect"), 1);
        expectFocus(client, "homeDial");
        pressKeys(client, "Return");
        expectHomeStatus(client, "EXPOSED");
        if (QTest::currentTestFailed())
            return;

        pressKeys(client, "Ctrl+Q");
        const std::optional<int> exit = session->waitForClientExit(30s);
        QVERIFY2(exit, "the client did not exit by itself");
        QCOMPARE(*exit, 0);
    }
};

QTEST_GUILESS_MAIN(KeyboardE2ETest)
#include "KeyboardE2ETest.moc"
