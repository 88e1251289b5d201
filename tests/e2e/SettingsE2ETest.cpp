// The settings screen of the real client, driven through its automation socket against the devserver and
// the helper daemon: the kill switch chosen there decides whether the next connection blocks traffic
// outside the tunnel, both ways; and the account's deletion, refused with a wrong password and done with
// the right one. Each screen is kept as a screenshot.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "helper/HelperFixture.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

class SettingsE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void theKillSwitchDecidesTheNextConnection() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        for (const bool killSwitch : {true, false}) {
            openSettings(client);
            if (QTest::currentTestFailed())
                return;
            if (isTrue(value(client, "settingsKillSwitch", "checked")) != killSwitch)
                clickWhenShown(client, "settingsKillSwitch");
            const AutomationClient::Poll stored = client.waitFor(
                "settingsKillSwitch", "checked", [&](const json& on) { return on == killSwitch; },
                kSettleLimit);
            QVERIFY2(stored.satisfied, describe(stored.lastAnswer));
            keepScreen(*session, killSwitch ? "settings-kill-switch-on.png" : "settings-kill-switch-off.png");
            clickWhenShown(client, "settingsBack");
            QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));

            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "PROTECTED");
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(killSwitchPresent(session->network()), killSwitch);
            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "EXPOSED");
            // The user's own disconnect takes the rules away.
            QTRY_VERIFY_WITH_TIMEOUT(!killSwitchPresent(session->network()), 10000);
        }
    }

    void deletingTheAccountNeedsItsPassword() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openSettings(client);
        if (QTest::currentTestFailed())
            return;

        deleteWith(client, "not-the-password");
        const AutomationClient::Poll refused = client.waitFor(
            "messageBar", "text", [](const json& text) { return text == "Password is incorrect"; },
            kSettleLimit);
        QVERIFY2(refused.satisfied, describe(refused.lastAnswer));
        QVERIFY(isTrue(value(client, "messageBar", "error")));
        keepScreen(*session, "settings-delete-refused.png");
        QCOMPARE(locationOf(client), QString("/settings"));
        QVERIFY(session->devServer().output().contains("DELETE /api/v1/users/me 4"));
        // The bar lies over the last tiles while it shows.
        const AutomationClient::Poll dismissed =
            client.waitFor("messageBar", "visible", isFalse, kSettleLimit);
        QVERIFY2(dismissed.satisfied, describe(dismissed.lastAnswer));

        deleteWith(client, DevServerProcess::kDemoPassword);
        QCOMPARE(route(client, "/login", "/settings"), QStringList({"/login"}));
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        const AutomationClient::Poll gone = client.waitFor(
            "messageBar", "error", [](const json& error) { return error == true; }, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
        QCOMPARE(locationOf(client), QString("/login"));
    }

private:
    std::unique_ptr<ClientSession> signedInSession() {
        return kestrow::testing::signedInSession({.helper = true, .systemLocale = "en_US.UTF-8"});
    }

    void openSettings(AutomationClient& client) {
        clickWhenShown(client, "homeSettings");
        QCOMPARE(route(client, "/settings", "/home"), QStringList({"/settings"}));
    }

    void deleteWith(AutomationClient& client, const QString& password) {
        clickWhenShown(client, "settingsDeleteAccount");
        fillWhenShown(client, {{"deleteAccountPassword", password}});
        clickWhenShown(client, "deleteAccountConfirm");
    }
};

QTEST_GUILESS_MAIN(SettingsE2ETest)
#include "SettingsE2ETest.moc"
