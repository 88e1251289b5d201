// The mailed-code flows through the real client, driven through its automation socket against the
// devserver, with the codes taken from the devserver's development outbox: a forgotten password reset
// step by step, after which the new password signs in and the old one is refused; and a new account that
// verifies its address and then signs in. Each step is kept as a screenshot for people to look at.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QRegularExpression>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The code of the newest mail with this subject in the devserver's outbox for the address, once it holds
// at least `mails` of them; empty when it never does.
QString waitForCode(ClientSession& session, const QString& email, const QString& subject, int mails = 1) {
    // Address and subject are escaped because they are literal text: an unescaped dot in the
    // address would match any character. In a line ending "— code 123456" the capture is 123456.
    const QRegularExpression line("\\[outbox\\] to " + QRegularExpression::escape(email) + ": " +
                                  QRegularExpression::escape(subject) + " — code (\\d{6})");
    QStringList codes;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll scans the output again from the start, so codes kept from the previous
            // poll would be counted twice, and one mail could pass for two.
            codes.clear();
            for (auto it = line.globalMatch(QString::fromUtf8(session.devServer().output())); it.hasNext();)
                codes << it.next().captured(1);
            return codes.size() >= mails;
        },
        int(kRouteLimit.count()));
    // The size is tested again because the wait's own result is dropped; after a timeout with too
    // few mails an older code must not be returned. The last match is the newest mail.
    return codes.size() >= mails ? codes.last() : QString();
}

// Waits for exactly this text, then checks whether the bar shows it as an error. A failure here
// returns only from this function, so callers have to test currentTestFailed() afterwards.
void waitForMessage(AutomationClient& client, const QString& message, bool error) {
    const AutomationClient::Poll shown = client.waitFor(
        "messageBar", "text", [&](const json& value) { return value == message.toStdString(); }, kRouteLimit);
    QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
    QCOMPARE(isTrue(value(client, "messageBar", "error")), error);
}

// Replaces what a field holds, as a person selecting all and typing over it.
void retype(AutomationClient& client, const QString& field, const QString& text) {
    const json typed = client.call({{"cmd", "type"},
                                    {"objectName", field.toStdString()},
                                    {"text", text.toStdString()},
                                    {"replace", true}});
    // An answer without "ok" counts as a failure, and the whole answer is printed.
    QVERIFY2(typed.value("ok", false), describe(typed));
}

} // namespace

// The helpers use QVERIFY, which on failure leaves just the helper; the check after each of them
// stops a test at its first broken step. The first test changes the demo account's password, while
// the second registers an address of its own.
class AccountCodesE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Skipping in initTestCase skips the tests below as well, so a machine that cannot run the
        // client reports a skip, not a failure.
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aForgottenPasswordIsResetWithTheMailedCode() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        const QString email = DevServerProcess::kDemoEmail;
        const QString newPassword = QStringLiteral("Fresh-pass42");

        clickWhenShown(client, "loginForgotPassword");
        if (QTest::currentTestFailed())
            return;
        // The expected list has a single entry, so any additional route in the returned list fails
        // the comparison too.
        QCOMPARE(route(client, "/forgot-password", "/login"), QStringList({"/forgot-password"}));
        fillWhenShown(client, {{"forgotEmail", email}});
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "account-codes-reset-email.png");
        // The same button, forgotSubmit, drives every step of the reset. What tells the steps
        // apart is the field awaited next, so a click that did not advance shows up there.
        clickWhenShown(client, "forgotSubmit");
        if (QTest::currentTestFailed())
            return;

        const QString code = waitForCode(*session, email, "Reset your Kestrow VPN password");
        // On failure the devserver's output is printed, which shows whether the mail was sent at
        // all or under another subject.
        QVERIFY2(!code.isEmpty(), session->devServer().output());
        fillWhenShown(client, {{"forgotCode", code}});
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "account-codes-reset-code.png");
        clickWhenShown(client, "forgotSubmit");
        if (QTest::currentTestFailed())
            return;

        fillWhenShown(client, {{"forgotNewPassword", newPassword}, {"forgotConfirmPassword", newPassword}});
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "account-codes-reset-password.png");
        clickWhenShown(client, "forgotSubmit");
        if (QTest::currentTestFailed())
            return;
        // The heading is awaited before the screenshot and the next click, because forgotSubmit
        // exists in the previous step as well and would not prove that the reset went through.
        const AutomationClient::Poll done = client.waitForVisible("forgotDoneHeading", kRouteLimit);
        QVERIFY2(done.satisfied, describe(done.lastAnswer));
        keepScreen(*session, "account-codes-reset-done.png");
        clickWhenShown(client, "forgotSubmit");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/login", "/forgot-password"), QStringList({"/login"}));

        // The old password no longer opens the account.
        submitSignIn(client, email, DevServerProcess::kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        waitForMessage(client, "Invalid email or password", true);
        if (QTest::currentTestFailed())
            return;
        // A refused sign-in must also leave the client where it was, not just show the message.
        QCOMPARE(locationOf(client), QStringLiteral("/login"));

        // Only the password is replaced; the address is expected to remain from the refused
        // attempt. Replacing keeps the old password from being joined with the new one.
        retype(client, "loginPassword", newPassword);
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "loginSubmit");
        if (QTest::currentTestFailed())
            return;
        // Reaching home with the new password completes the proof: the refusal above alone could
        // also mean a broken account.
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
    }

    void aNewAccountVerifiesItsAddressThenSignsIn() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        // Registration needs an address that has no account yet, so the demo address cannot serve
        // here.
        const QString email = QStringLiteral("verify.me@kestrow.dev");
        const QString password = QStringLiteral("Strong-pass7");

        clickWhenShown(client, "loginRegisterLink");
        if (QTest::currentTestFailed())
            return;
        fillWhenShown(
            client,
            {{"registerEmail", email}, {"registerPassword", password}, {"registerConfirm", password}});
        if (QTest::currentTestFailed())
            return;
        // The terms are accepted before submitting, as a separate click, since this control is not
        // a text field that fillWhenShown could fill.
        clickWhenShown(client, "registerTerms");
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "registerSubmit");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/verify-email", "/register"), QStringList({"/verify-email"}));
        // The screen has to name the address just registered, so a person can notice a typing
        // mistake.
        QVERIFY(textOf(client, "verifyEmailMessage").contains(email));

        // A second code replaces the first: only the newest one verifies.
        clickWhenShown(client, "verifyResend");
        if (QTest::currentTestFailed())
            return;
        waitForMessage(client, "Verification email sent — check your inbox", false);
        if (QTest::currentTestFailed())
            return;
        // Only the first ten characters, "Resend in ", are compared, so the rest of the label may
        // change between the click and this look.
        QCOMPARE(textOf(client, "verifyResend").left(10), QStringLiteral("Resend in "));
        // Two mails are required, one from registering and one from the resend. With the default
        // of one, the wait could end before the second mail is logged and return the replaced
        // code.
        const QString code = waitForCode(*session, email, "Verify your Kestrow VPN email", 2);
        QVERIFY2(!code.isEmpty(), session->devServer().output());
        fillWhenShown(client, {{"verifyCode", code}});
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "account-codes-verify-email.png");
        clickWhenShown(client, "verifySubmit");
        if (QTest::currentTestFailed())
            return;
        // Verifying leads to the sign-in screen, not to home, so the account still has to sign in
        // below.
        QCOMPARE(route(client, "/login", "/verify-email"), QStringList({"/login"}));
        waitForMessage(client, "Email verified. Please sign in.", false);
        if (QTest::currentTestFailed())
            return;

        submitSignIn(client, email, password);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
        // The dial is awaited first because the reminder is looked for just once afterwards; on a
        // home screen not yet drawn its absence would prove nothing.
        const AutomationClient::Poll home = client.waitForVisible("homeDial", kSettleLimit);
        QVERIFY2(home.satisfied, describe(home.lastAnswer));
        // A verified address is not reminded of.
        QVERIFY(!isTrue(client.visible("verifyDialogResend").value("value", json())));
    }
};

// A core application is enough: the client is driven through its socket, so this process shows no
// window itself.
QTEST_GUILESS_MAIN(AccountCodesE2ETest)
#include "AccountCodesE2ETest.moc"
