// Desktop notifications of the real client through the tests' notification server, which the client's own
// session bus starts when the client first shows one: the reminder to verify the address of an account
// that has not, shown once its home screen opens, and its tap, which opens the verification screen.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "SignedHttp.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// A new account straight at the backend, its address not verified yet; the status of the answer.
int registerAtTheBackend(ClientSession& session, const QString& email, const QString& password) {
    int status = 0;
    session.insideNetwork([&] {
        SignedHttp http(session.devServer());
        status = http.post("/auth/register",
                           json{{"email", email.toStdString()}, {"password", password.toStdString()}})
                     .status;
    });
    return status;
}

QByteArray logged(const NotificationStandIn& notifications) {
    QByteArray events;
    for (const json& event : notifications.events())
        events += QByteArray::fromStdString(event.dump()) + '\n';
    return "the notification server logged:\n" + events;
}

} // namespace

class DesktopNotificationE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void theVerificationReminderOpensTheVerificationScreen() {
        QString error;
        const std::unique_ptr<ClientSession> session =
            ClientSession::open({.systemLocale = "en_US.UTF-8", .notificationServer = true}, error);
        QVERIFY2(session, qPrintable(error));
        const QString email = QStringLiteral("not.yet@kestrow.dev");
        const QString password = QStringLiteral("Strong-pass7");
        QCOMPARE(registerAtTheBackend(*session, email, password), 201);

        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        submitSignIn(client, email, password);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));

        const NotificationStandIn& notifications = *session->notifications();
        const std::optional<NotificationStandIn::Notification> reminder =
            notifications.waitFor("Verify your email", kRouteLimit);
        QVERIFY2(reminder, logged(notifications));
        QCOMPARE(reminder->app, QStringLiteral("Kestrow VPN"));
        QVERIFY2(reminder->body.contains(email), qPrintable(reminder->body));

        QCOMPARE(notifications.tap(reminder->id, kSettleLimit), std::optional<bool>(true));
        QCOMPARE(route(client, "/verify-email", "/home"), QStringList({"/verify-email"}));
        QVERIFY(textOf(client, "verifyEmailMessage").contains(email));
    }
};

QTEST_GUILESS_MAIN(DesktopNotificationE2ETest)
#include "DesktopNotificationE2ETest.moc"
