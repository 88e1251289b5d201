// The way into the real client, driven through its automation socket against the devserver: the first
// launch through onboarding to sign-in, registration, signing in with the demo account and with a wrong
// password, the consent gate for an older consent version, and the locked splash when the device lock
// cannot be passed. Each screen reached is kept as a screenshot for people to look at.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTest>
#include <functional>

using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

QString preferencesOf(ClientSession& session) {
    return session.home() + "/.config/kestrow-vpn/preferences.json";
}

json readPreferences(ClientSession& session) {
    QFile file(preferencesOf(session));
    if (!file.open(QIODevice::ReadOnly))
        return json();
    const QByteArray bytes = file.readAll();
    return json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// Changes the stored preferences while the client is stopped, as another program or a person would.
bool editPreferences(ClientSession& session, const std::function<void(json&)>& change) {
    json preferences = readPreferences(session);
    if (!preferences.is_object())
        return false;
    change(preferences);
    QSaveFile file(preferencesOf(session));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(preferences.dump(2))) >= 0 && file.commit();
}

} // namespace

class WayInE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void firstLaunchOnboardsAndLaterLaunchesGoStraightToSignIn() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        start(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();

        QCOMPARE(route(client, "/onboarding"), QStringList({"/", "/onboarding"}));
        keepScreen(*session, "way-in-onboarding.png");
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "onboardingSkip");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/login", "/onboarding"), QStringList({"/login"}));
        keepScreen(*session, "way-in-login.png");
        if (QTest::currentTestFailed())
            return;

        session->stopClient();
        start(*session);
        if (QTest::currentTestFailed())
            return;
        // Signed out and onboarded: the splash sends the user to sign in, not through the slides again.
        QCOMPARE(route(client, "/login"), QStringList({"/", "/login"}));
    }

    void registrationAsksToVerifyTheAddress() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();

        clickWhenShown(client, "loginRegisterLink");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/register", "/login"), QStringList({"/register"}));
        const QString email = QStringLiteral("new.member@kestrow.dev");
        fillWhenShown(client, {{"registerFirstName", "Ada"},
                               {"registerLastName", "Lovelace"},
                               {"registerEmail", email},
                               {"registerPassword", "Strong-pass7"},
                               {"registerConfirm", "Strong-pass7"}});
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "registerTerms");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(isTrue(value(client, "registerTerms", "checked")));
        keepScreen(*session, "way-in-register.png");
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "registerSubmit");
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(route(client, "/verify-email", "/register"), QStringList({"/verify-email"}));
        QTRY_VERIFY2_WITH_TIMEOUT(session->devServer().output().contains("POST /api/v1/auth/register 201"),
                                  session->devServer().output(), 10000);
        const AutomationClient::Poll address = client.waitForVisible("verifyEmailMessage", kSettleLimit);
        QVERIFY2(address.satisfied, describe(address.lastAnswer));
        QVERIFY(textOf(client, "verifyEmailMessage").contains(email));
        // The address came with the screen, so only the code is asked for.
        QVERIFY(isFalse(client.visible("verifyEmail").value("value", json())));
        keepScreen(*session, "way-in-verify-email.png");
    }

    void signIn_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("landing");
        // The red bar's text, or empty when no message is expected.
        QTest::addColumn<QString>("message");
        QTest::newRow("demo account") << DevServerProcess::kDemoPassword << "/home"
                                      << "";
        // The devserver's own answer to a wrong password, shown as it came.
        QTest::newRow("wrong password") << "Wrong-pass1"
                                        << "/login"
                                        << "Invalid email or password";
    }

    void signIn() {
        QFETCH(QString, password);
        QFETCH(QString, landing);
        QFETCH(QString, message);
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();

        submitSignIn(client, DevServerProcess::kDemoEmail, password);
        if (QTest::currentTestFailed())
            return;
        if (message.isEmpty()) {
            QCOMPARE(route(client, landing, "/login"), QStringList({landing}));
            // The account shows in the profile drawer, behind the home screen's menu button.
            clickWhenShown(client, "homeMenu");
            if (QTest::currentTestFailed())
                return;
            const AutomationClient::Poll email = client.waitFor(
                "drawerEmail", "text",
                [](const json& value) { return value == DevServerProcess::kDemoEmail.toStdString(); },
                kSettleLimit);
            QVERIFY2(email.satisfied, describe(email.lastAnswer));
            QVERIFY(isFalse(client.visible("messageBar").value("value", json())));
            keepScreen(*session, "way-in-home.png");
        } else {
            const AutomationClient::Poll shown = client.waitFor(
                "messageBar", "text", [&](const json& value) { return value == message.toStdString(); },
                kRouteLimit);
            QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
            QVERIFY(isTrue(value(client, "messageBar", "error")));
            // Fully slid in before the picture is taken.
            const AutomationClient::Poll settled = client.waitFor(
                "messageBar", "opacity", [](const json& value) { return value == 1; }, kSettleLimit);
            QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
            QCOMPARE(locationOf(client), landing);
            keepScreen(*session, "way-in-wrong-password.png");
        }
    }

    void consentGateForAnOlderConsentVersion() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        signInRememberedAndStop(*session);
        if (QTest::currentTestFailed())
            return;
        // Accepted once, but an earlier version of the terms than this build's.
        QVERIFY(editPreferences(*session, [](json& preferences) {
            preferences["terms_accepted"] = true;
            preferences["consent_version"] = "2025-01";
        }));

        start(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        QCOMPARE(route(client, "/consent"), QStringList({"/", "/consent"}));
        const AutomationClient::Poll shown = client.waitForVisible("consentTerms", kSettleLimit);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        QVERIFY(isFalse(value(client, "consentTerms", "checked")));
        QVERIFY(isFalse(value(client, "consentDiagnostics", "checked")));
        QVERIFY(isFalse(value(client, "consentContinue", "enabled")));
        keepScreen(*session, "way-in-consent.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "consentTerms");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(isTrue(value(client, "consentTerms", "checked")));
        clickWhenShown(client, "consentContinue");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/consent"), QStringList({"/home"}));
        const AutomationClient::Poll home = client.waitForVisible("homeDial", kSettleLimit);
        QVERIFY2(home.satisfied, describe(home.lastAnswer));
        // This build's version is what was accepted, and the acceptance reaches the backend.
        QVERIFY(readPreferences(*session).value("consent_version", json()) == "2026-06");
        QTRY_VERIFY2_WITH_TIMEOUT(isTrue(readPreferences(*session).value("consent_synced", json())),
                                  session->devServer().output(), 20000);
    }

    void lockedSplashWhenTheDeviceLockFails() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        signInRememberedAndStop(*session);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(
            editPreferences(*session, [](json& preferences) { preferences["biometric_enabled"] = true; }));

        start(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        // No polkit authority answers inside the test's namespace, so the owner cannot be verified.
        const AutomationClient::Poll locked = client.waitForVisible("splashOtherAccount", kRouteLimit);
        QVERIFY2(locked.satisfied, describe(locked.lastAnswer));
        QCOMPARE(locationOf(client), QStringLiteral("/"));
        QVERIFY(isTrue(client.visible("splashUnlock").value("value", json())));
        keepScreen(*session, "way-in-splash-locked.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "splashOtherAccount");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/login", "/"), QStringList({"/login"}));
        // Signing in as someone else ends the stored session at the backend too.
        QTRY_VERIFY2_WITH_TIMEOUT(session->devServer().output().contains("POST /api/v1/auth/logout 200"),
                                  session->devServer().output(), 20000);
    }

private:
    // Signs in with the demo account, remembered, and stops the client with the session stored.
    void signInRememberedAndStop(ClientSession& session) {
        reachSignIn(session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session.automation();
        // Remember me is on unless the user switched it off.
        QVERIFY(isTrue(value(client, "loginRememberMe", "checked")));
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
        session.stopClient();
    }
};

QTEST_GUILESS_MAIN(WayInE2ETest)
#include "WayInE2ETest.moc"
