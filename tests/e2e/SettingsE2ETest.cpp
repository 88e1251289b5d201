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

// Checks the settings screen by acting on it and then looking for the effect elsewhere: in the
// simulated network, in the backend's output or at the next sign-in. Each test signs in through
// signedInSession() and holds that session alone until it returns. The private helpers send input
// and leave the outcome to the calling test, so one helper serves both a refused and an accepted
// password. A failed check inside a helper returns from that helper only, which is why tests ask
// QTest::currentTestFailed() before steps that build on it.
class SettingsE2ETest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the tests, and a skip here skips them all.
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    // Both settings run in one session, on first and then off, so the second pass has to undo what
    // the first one stored.
    void theKillSwitchDecidesTheNextConnection() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        for (const bool killSwitch : {true, false}) {
            openSettings(client);
            if (QTest::currentTestFailed())
                return;
            // A click toggles the switch, so it is sent only when the shown state differs: with on
            // wanted and on already shown, a click would turn it off.
            if (isTrue(value(client, "settingsKillSwitch", "checked")) != killSwitch)
                clickWhenShown(client, "settingsKillSwitch");
            const AutomationClient::Poll stored = client.waitFor(
                "settingsKillSwitch", "checked", [&](const json& on) { return on == killSwitch; },
                kSettleLimit);
            QVERIFY2(stored.satisfied, describe(stored.lastAnswer));
            keepScreen(*session, killSwitch ? "settings-kill-switch-on.png" : "settings-kill-switch-off.png");
            clickWhenShown(client, "settingsBack");
            // route() gives the locations passed after the starting one, so a single entry proves
            // that no other screen came between; a detour through sign-in would give "/login",
            // "/home".
            QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));

            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "PROTECTED");
            if (QTest::currentTestFailed())
                return;
            // Read while connected: the first pass expects the blocking rules, the second expects
            // none, so rules left over from the first pass would fail here.
            QCOMPARE(killSwitchPresent(session->network()), killSwitch);
            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "EXPOSED");
            // The user's own disconnect takes the rules away.
            QTRY_VERIFY_WITH_TIMEOUT(!killSwitchPresent(session->network()), 10000);
        }
    }

    // From the settings screen: the new password is the one that signs in afterwards, the old one is refused.
    void aChangedPasswordReplacesTheOldOne() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        const QString newPassword = QStringLiteral("Changed-pass7");
        openSettings(client);
        clickWhenShown(client, "settingsChangePassword");
        QCOMPARE(route(client, "/change-password", "/settings"), QStringList({"/change-password"}));
        fillWhenShown(client, {{"changePasswordCurrent", DevServerProcess::kDemoPassword},
                               {"changePasswordNew", newPassword},
                               {"changePasswordConfirm", newPassword}});
        keepScreen(*session, "settings-change-password.png");
        clickWhenShown(client, "changePasswordSubmit");
        QCOMPARE(route(client, "/settings", "/change-password"), QStringList({"/settings"}));
        const AutomationClient::Poll changed = client.waitFor(
            "messageBar", "text", [](const json& text) { return text == "Password changed successfully"; },
            kSettleLimit);
        QVERIFY2(changed.satisfied, describe(changed.lastAnswer));
        waitForTheBarToGo(client);

        // The list stands still before the click, as a person's eye waits for it.
        const AutomationClient::Poll still =
            client.waitFor("settingsList", "contentItem.moving", isFalse, kSettleLimit);
        QVERIFY2(still.satisfied, describe(still.lastAnswer));
        clickWhenShown(client, "settingsSignOut");
        // A failure here prints the last 1500 bytes of the devserver's output, to show what the
        // backend answered.
        QVERIFY2(route(client, "/login", "/settings") == QStringList({"/login"}),
                 session->devServer().output().right(1500).constData());
        // The old password goes first, because its refusal leaves the form open for the new one; a
        // successful sign-in would leave that form.
        signInAgain(client, DevServerProcess::kDemoPassword);
        const AutomationClient::Poll refused = client.waitFor(
            "messageBar", "text", [](const json& text) { return text == "Invalid email or password"; },
            kSettleLimit);
        QVERIFY2(refused.satisfied, describe(refused.lastAnswer));
        QCOMPARE(locationOf(client), QString("/login"));
        signInAgain(client, newPassword);
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
    }

    // The export screen shows the backend's record of this account.
    void theExportShowsThisAccount() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openSettings(client);
        clickWhenShown(client, "settingsExport");
        QCOMPARE(route(client, "/settings/export", "/settings"), QStringList({"/settings/export"}));
        // Reaching the route does not prove that the text is there, so the text gets its own wait.
        const AutomationClient::Poll shown = client.waitForVisible("exportText", kRouteLimit);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        QVERIFY(textOf(client, "exportText").contains(DevServerProcess::kDemoEmail));
        keepScreen(*session, "settings-export.png");
    }

    // The wrong password has to come first, since the right one ends the account. The sign-in at
    // the end tells a deleted account from one merely signed out.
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
        // The bar carries successes too, such as a changed password; this flag marks the message
        // as an error.
        QVERIFY(isTrue(value(client, "messageBar", "error")));
        keepScreen(*session, "settings-delete-refused.png");
        QCOMPARE(locationOf(client), QString("/settings"));
        // The trailing 4 matches any status from 400 to 499 and shows that the backend itself
        // refused the request.
        QVERIFY(session->devServer().output().contains("DELETE /api/v1/users/me 4"));
        // The bar lies over the last tiles while it shows.
        const AutomationClient::Poll dismissed =
            client.waitFor("messageBar", "visible", isFalse, kSettleLimit);
        QVERIFY2(dismissed.satisfied, describe(dismissed.lastAnswer));

        deleteWith(client, DevServerProcess::kDemoPassword);
        QCOMPARE(route(client, "/login", "/settings"), QStringList({"/login"}));
        // These credentials opened this very session, so an error now comes from the deletion and
        // not from a typing mistake.
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        const AutomationClient::Poll gone = client.waitFor(
            "messageBar", "error", [](const json& error) { return error == true; }, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
        QCOMPARE(locationOf(client), QString("/login"));
    }

private:
    std::unique_ptr<ClientSession> signedInSession() {
        // The qualified name is needed: inside the class the plain one finds this member, which
        // takes no arguments. The locale is fixed because the tests compare English messages.
        return kestrow::testing::signedInSession({.helper = true, .systemLocale = "en_US.UTF-8"});
    }

    // The bar lies over the last tiles while it shows.
    void waitForTheBarToGo(AutomationClient& client) {
        const AutomationClient::Poll gone = client.waitFor("messageBar", "visible", isFalse, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
    }

    // The sign-in form keeps the address of the last session; both fields are typed over.
    void signInAgain(AutomationClient& client, const QString& password) {
        // Both pairs must deduce to the same type, or the braced list does not compile.
        for (const auto& [field, text] :
             {std::pair{"loginEmail", DevServerProcess::kDemoEmail}, std::pair{"loginPassword", password}}) {
            // The sign-in page may still be coming in.
            const AutomationClient::Poll shown = client.waitForVisible(field, kSettleLimit);
            QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
            const json typed = client.call(
                {{"cmd", "type"}, {"objectName", field}, {"text", text.toStdString()}, {"replace", true}});
            // An answer without "ok" counts as a failure.
            QVERIFY2(typed.value("ok", false), describe(typed));
        }
        // The result is not awaited here, as one caller expects a refusal and the other the home
        // screen.
        clickWhenShown(client, "loginSubmit");
    }

    // Needs the settings screen open and the message bar gone, as the bar can cover the tile
    // clicked first.
    void deleteWith(AutomationClient& client, const QString& password) {
        clickWhenShown(client, "settingsDeleteAccount");
        fillWhenShown(client, {{"deleteAccountPassword", password}});
        clickWhenShown(client, "deleteAccountConfirm");
    }
};

// The test process needs no GUI of its own, since it reaches the client's screen through the
// automation socket.
QTEST_GUILESS_MAIN(SettingsE2ETest)
#include "SettingsE2ETest.moc"
