// The privacy dashboard of the real client, opened from the profile drawer and driven through its
// automation socket against the devserver and the helper daemon with its simulated engine: the score of a
// fresh installation, the kill switch turned on in the settings screen, a real connection with ad blocking
// on, and with the backend switching ad blocking off. Each rating is kept as a screenshot in the dark and
// light themes and in Arabic.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

class PrivacyE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void theScoreFollowsTheKillSwitchAndTheConnection() {
        const std::unique_ptr<ClientSession> session = signedInSession({});
        if (!session)
            return;
        AutomationClient& client = session->automation();

        openDashboard(client);
        expectScore(client, "17", "At risk");
        QCOMPARE(passedChecks(client), QString("-----+"));
        QCOMPARE(textOf(client, "privacyAdsBlocked"), QString("0"));
        backHome(client);
        keepInEachLook(*session, "at-risk", "17");
        if (QTest::currentTestFailed())
            return;

        turnOnTheKillSwitch(client);
        openDashboard(client);
        expectScore(client, "33", "At risk");
        QCOMPARE(passedChecks(client), QString("--+--+"));
        backHome(client);
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;
        openDashboard(client);
        expectScore(client, "100", "Strongly protected");
        QCOMPARE(passedChecks(client), QString("++++++"));
        QCOMPARE(textOf(client, "privacyCheck_2Detail"), QString("Solvane Protocol · TLS 1.3"));
        QVERIFY(isTrue(client.visible("privacyAdsCard").value("value", json())));
        backHome(client);
        keepInEachLook(*session, "strongly-protected", "100");
    }

    // Without ad blocking its check fails even while connected, and the counter's card goes.
    void withoutAdBlockingAConnectionIsPartlyProtected() {
        const std::unique_ptr<ClientSession> session = signedInSession({"--feature-off", "adBlocking"});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;

        openDashboard(client);
        expectScore(client, "67", "Partially protected");
        QCOMPARE(passedChecks(client), QString("++--++"));
        QCOMPARE(textOf(client, "privacyCheck_4Detail"), QString("Disabled"));
        QVERIFY(isFalse(client.visible("privacyAdsCard").value("value", json())));
        backHome(client);
        keepInEachLook(*session, "partially-protected", "67");
    }

private:
    std::unique_ptr<ClientSession> signedInSession(const QStringList& devServerArguments) {
        return kestrow::testing::signedInSession(
            {.helper = true, .devServerArguments = devServerArguments, .systemLocale = "en_US.UTF-8"});
    }

    static void openDashboard(AutomationClient& client) {
        openFromDrawer(client, "drawerPrivacyDashboard", "/privacy");
    }

    static void backHome(AutomationClient& client) {
        clickWhenShown(client, "privacyBack");
        QCOMPARE(route(client, "/home", "/privacy"), QStringList({"/home"}));
    }

    static void expectScore(AutomationClient& client, const char* score, const char* rating) {
        const AutomationClient::Poll shown = client.waitFor(
            "privacyScore", "text", [score](const json& text) { return text == score; }, kSettleLimit);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        QCOMPARE(textOf(client, "privacyRating"), QString(rating));
    }

    // One letter per check in table order: "+" passed, "-" not.
    static QString passedChecks(AutomationClient& client) {
        QString checks;
        for (int row = 1; row <= 6; ++row)
            checks += isTrue(value(client, QString("privacyCheck_%1").arg(row), "passed")) ? '+' : '-';
        return checks;
    }

    static void turnOnTheKillSwitch(AutomationClient& client) {
        openSettings(client);
        clickWhenShown(client, "settingsKillSwitch");
        const AutomationClient::Poll on =
            client.waitFor("settingsKillSwitch", "checked", isTrue, kSettleLimit);
        QVERIFY2(on.satisfied, describe(on.lastAnswer));
        clickWhenShown(client, "settingsBack");
        QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));
    }

    static void chooseTheme(AutomationClient& client, const QString& choice) {
        openSettings(client);
        clickWhenShown(client, choice);
        const AutomationClient::Poll chosen = client.waitFor(choice, "checked", isTrue, kSettleLimit);
        QVERIFY2(chosen.satisfied, describe(chosen.lastAnswer));
        clickWhenShown(client, "settingsBack");
        QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));
    }

    // Through the drawer's language picker, which closes the drawer with the choice.
    static void chooseLanguage(AutomationClient& client, const QString& code) {
        openDrawer(client);
        clickWhenShown(client, "drawerLanguage");
        // Its rows take clicks once it has slid all the way up.
        const AutomationClient::Poll open = client.waitFor(
            "languagePicker", "position", [](const json& position) { return position == 1; }, kSettleLimit);
        QVERIFY2(open.satisfied, describe(open.lastAnswer));
        clickWhenShown(client, "language_" + code);
        const AutomationClient::Poll closed =
            client.waitFor("profileDrawer", "visible", isFalse, kSettleLimit);
        QVERIFY2(closed.satisfied, describe(closed.lastAnswer));
    }

    // The dashboard kept as e2e-privacy-<rating>-<look>.png in the light and dark themes and in Arabic
    // (dark); the client is in English and dark again afterwards.
    static void keepInEachLook(ClientSession& session, const QString& rating, const char* score) {
        AutomationClient& client = session.automation();
        for (const QString look : {"light", "dark", "arabic"}) {
            if (look == "arabic")
                chooseLanguage(client, "ar");
            else
                chooseTheme(client, look == "light" ? "settingsThemeLight" : "settingsThemeDark");
            openDashboard(client);
            if (QTest::currentTestFailed())
                return;
            const AutomationClient::Poll shown = client.waitFor(
                "privacyScore", "text", [score](const json& text) { return text == score; }, kSettleLimit);
            QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
            keepScreen(session, "e2e-privacy-" + rating + "-" + look + ".png");
            backHome(client);
            if (QTest::currentTestFailed())
                return;
        }
        chooseLanguage(client, "en");
    }
};

QTEST_GUILESS_MAIN(PrivacyE2ETest)
#include "PrivacyE2ETest.moc"
