// The App's desktop notifications against a notification server on the private session bus: the tests'
// own, on a bus connection of its own, behaving as desktop ones do.
#include "core/notifications/DesktopNotifications.h"

#include "NotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using kestrow::testing::NotificationServer;

namespace {

// Checks how the App's own fixed ids are matched with the numbers a notification server hands out.
// Each test sets up a server and a DesktopNotifications object that talk over the session bus
// while sharing one thread, so waiting must keep the event loop running. The server can list a
// notification before the App has read the reply with its number; tests that go on to use that
// number call known() first. What must not happen is checked by sending something later on the
// same path and waiting for that to arrive.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Another program's notification, shown through a bus connection of its own. The call is not waited for
// in a blocking way: the server answers on this very thread.
uint showAsAnotherProgram(const QString& summary) {
    const QString name = QStringLiteral("another-program");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // A replaced id of 0 asks for a new notification, and the actions are pairs of key and label.
    // The explicit integer types matter, because D-Bus matches a call by its exact signature.
    call << QStringLiteral("Other") << uint(0) << QString() << summary << QString()
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << qint32(-1);
    QDBusPendingCall pending = bus.asyncCall(call);
    (void)QTest::qWaitFor([&] { return pending.isFinished(); });
    // Without a usable reply this becomes 0, which the tests do not accept as an id.
    const uint id = pending.reply().arguments().value(0).toUInt();
    // Frees the name; as long as it is in use, connectToBus would hand back the old connection
    // instead of opening a new one.
    QDBusConnection::disconnectFromBus(name);
    return id;
}

// The App's ids, derived from names; they are not the numbers the server gives out.
const quint32 kReminder = DesktopNotifications::idFor(u"verify_email");
const quint32 kOther = DesktopNotifications::idFor(u"something_else");

} // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void theFixedIdIsStableAndTellsNamesApart() {
        QCOMPARE(DesktopNotifications::idFor(u"verify_email"), kReminder);
        QVERIFY(kReminder != kOther);
        // Keeps the id within 31 bits, so that it stays positive in a signed 32-bit integer too.
        QVERIFY(kReminder <= 0x7fffffffu);
    }

    void aNewerNotificationReplacesTheOlder() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.show(kReminder, "First", "one", "verify_email");
        QTRY_COMPARE(server.open().size(), 1);
        const uint first = server.open().firstKey();
        QVERIFY(known(notifications, server, first));
        notifications.show(kReminder, "Second", "two", "verify_email");
        // The server logs the replaced id of each call: 0 for the first, then the number it gave
        // the first notification.
        QTRY_COMPARE(server.replaced(), QList<uint>({0, first}));
        QCOMPARE(server.open().size(), 1);
        QCOMPARE(server.open().value(first).summary, QString("Second"));
        QCOMPARE(server.open().value(first).body, QString("two"));
        QCOMPARE(server.open().value(first).actions.first(), QString("default"));
    }

    void showsInQuickSuccessionStillLeaveOne() {
        NotificationServer server;
        DesktopNotifications notifications;
        // The event loop does not run between these calls, so no reply has been read and the App
        // has no server number to replace yet.
        for (const char* title : {"One", "Two", "Three"})
            notifications.show(kReminder, title, "body", "verify_email");
        QTRY_COMPARE(server.open().size(), 1);
        // A single open notification may still be the first one, so the test also waits for the
        // last title and then counts again.
        QTRY_COMPARE(server.open().first().summary, QString("Three"));
        QCOMPARE(server.open().size(), 1);
    }

    void differentIdsStandSideBySide() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.show(kReminder, "Reminder", "body", "verify_email");
        notifications.show(kOther, "Other", "body", "other");
        QTRY_COMPARE(server.open().size(), 2);
    }

    void cancelWithdrawsAndTheNextOneIsNew() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.show(kReminder, "Reminder", "body", "verify_email");
        QTRY_COMPARE(server.open().size(), 1);
        const uint first = server.open().firstKey();
        // The App must have read the number by now; otherwise this would test the early cancel,
        // which has its own test below.
        QVERIFY(known(notifications, server, first));
        notifications.cancel(kReminder);
        QTRY_COMPARE(server.closeCalls(), QList<uint>({first}));
        QVERIFY(server.open().isEmpty());
        notifications.show(kReminder, "Again", "body", "verify_email");
        QTRY_COMPARE(server.open().size(), 1);
        // After a cancel the App must forget the old number and ask for a new notification with 0.
        QCOMPARE(server.replaced().last(), 0u);
        QVERIFY(server.open().firstKey() != first);
    }

    void aCancelBeforeTheServerAnsweredStillWithdraws() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.show(kReminder, "Reminder", "body", "verify_email");
        // No reply has been read yet, so the number to close is unknown at this point; the
        // withdrawal has to be made up for once the reply brings it.
        notifications.cancel(kReminder);
        QTRY_COMPARE(server.closeCalls().size(), 1);
        QVERIFY(server.open().isEmpty());
    }

    void cancellingWhatWasNeverShownAsksNothing() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.cancel(kReminder);
        // Serves as a marker: calls from one connection arrive in order, so a close request for
        // the reminder would have reached the server before this one.
        notifications.show(kOther, "Other", "body", "other");
        QTRY_COMPARE(server.open().size(), 1);
        QVERIFY(known(notifications, server, server.open().firstKey()));
        QVERIFY(server.closeCalls().isEmpty());
    }

    void onlyTapsOnOurOwnNotificationsAreReported() {
        NotificationServer server;
        DesktopNotifications notifications;
        QSignalSpy taps(&notifications, &DesktopNotifications::tapped);
        notifications.show(kReminder, "Reminder", "body", "verify_email");
        QTRY_COMPARE(server.open().size(), 1);
        const uint ours = server.open().firstKey();
        QVERIFY(known(notifications, server, ours));
        const uint theirs = showAsAnotherProgram("Not ours");
        QVERIFY(theirs != 0 && theirs != ours);

        // The call to known() above was reported to this spy too, so counting starts again here.
        taps.clear();
        QVERIFY(server.tap(theirs));
        // Our own notification, but not its "default" action, so it must not be reported as a tap.
        server.announceAction(ours, "other-button");
        // Signals from one sender arrive in order: once this one is reported, the two before were seen.
        QVERIFY(server.tap(ours));
        QTRY_COMPARE(taps.size(), 1);
        QCOMPARE(taps.first().first().toString(), QString("verify_email"));
    }

    void aNotificationTheUserDismissedIsNeitherReplacedNorClosed() {
        NotificationServer server;
        DesktopNotifications notifications;
        notifications.show(kReminder, "Reminder", "body", "verify_email");
        notifications.show(kOther, "Other", "body", "other");
        QTRY_COMPARE(server.open().size(), 2);
        const uint dismissed = idWithSummary(server, "Reminder");
        QVERIFY(known(notifications, server, dismissed));
        QVERIFY(server.dismiss(dismissed));
        // A tap sent after the dismissal: once it is reported, the dismissal was seen.
        QVERIFY(known(notifications, server, idWithSummary(server, "Other")));

        // The reminder is gone from the server already: cancelling must send no close request, and
        // the next show must replace 0 instead of the dismissed number.
        notifications.cancel(kReminder);
        notifications.show(kReminder, "Later", "body", "verify_email");
        QTRY_VERIFY(idWithSummary(server, "Later") != 0);
        QVERIFY(server.closeCalls().isEmpty());
        QCOMPARE(server.replaced().last(), 0u);
    }

    void aNewServerDoesNotInheritTheOldIds() {
        // Lives outside the block so that it outlasts the first server and still remembers that
        // server's number when the second appears.
        DesktopNotifications notifications;
        uint old = 0;
        {
            NotificationServer first("first-server");
            notifications.show(kReminder, "Reminder", "body", "verify_email");
            QTRY_COMPARE(first.open().size(), 1);
            old = first.open().firstKey();
            QVERIFY(known(notifications, first, old));
        }
        NotificationServer second("second-server");
        // The new server numbers afresh: the old number now names another program's notification.
        const uint theirs = showAsAnotherProgram("Not ours");
        // The clash of numbers is what this test is about; without it, the checks below would
        // prove nothing.
        QCOMPARE(theirs, old);
        QSignalSpy taps(&notifications, &DesktopNotifications::tapped);
        second.announceAction(theirs);
        notifications.show(kOther, "Other", "body", "other");
        QTRY_COMPARE(second.open().size(), 2);
        QVERIFY(known(notifications, second, idWithSummary(second, "Other")));
        // The one tap comes from known() just above. Had the old number been kept, the action on
        // the other program's notification would have been reported first, as "verify_email",
        // making two.
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().first().toString(), QString("other"));

        // With the old number still in use, the cancel would close the other program's
        // notification or the show would overwrite it.
        notifications.cancel(kReminder);
        notifications.show(kReminder, "Reminder again", "body", "verify_email");
        QTRY_VERIFY(idWithSummary(second, "Reminder again") != 0);
        QVERIFY(second.closeCalls().isEmpty());
        QVERIFY(second.open().contains(theirs));
    }

private:
    // Whether the notifications know the server's id: its "default" action is reported, which needs the id.
    static bool known(DesktopNotifications& notifications, NotificationServer& server, uint id) {
        // The spy has to exist before the action is announced. Any other spy on the same object
        // records this tap as well.
        QSignalSpy taps(&notifications, &DesktopNotifications::tapped);
        server.announceAction(id);
        // False after five seconds without a report, which means that the id is not known.
        return taps.wait(5000);
    }

    // Returns 0 while no open notification has this summary, so it can be polled until one
    // appears.
    static uint idWithSummary(const NotificationServer& server, const QString& summary) {
        for (auto it = server.open().begin(); it != server.open().end(); ++it) {
            if (it->summary == summary)
                return it.key();
        }
        return 0;
    }
};

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "DesktopNotificationsTest.moc"
