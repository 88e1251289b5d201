// The home screen's verification reminder over a real AuthBloc and a stand-in repository, a clock the
// test sets, hand-fired timers and a preference file that outlives each reminder as it outlives a run of
// the application: the notification and the dialog at most once an hour across restarts, the hourly
// tick and the return to the foreground, stopping as soon as the address is verified, and what the
// dialog's button and a tap on the notification lead to.
#include "features/auth/presentation/EmailVerificationReminder.h"

#include "FakeAuthRepository.h"
#include "ManualTimers.h"
#include "RecordingNavigator.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Milliseconds, the unit of the clock handed to the reminder: a minute is 60,000 and an hour
// 3,600,000.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
// Some moment long after the epoch, so that "never" (0) is long ago.
constexpr qint64 kStart = 1'780'000'000'000;
// The timers are looked up by their interval, so this one value is what the tests pass to
// running() and fire().
constexpr auto kHourly = EmailVerificationReminder::kInterval;

// Copies the fields of testUser(), which the tests below use as the verified user, and clears only
// the flag. The two users are otherwise alike, so verification alone explains a different outcome.
User unverifiedUser(const QString& email = "ana@example.com") {
    User::Fields fields = testUser(email).fields();
    fields.emailVerified = false;
    return User(fields);
}

} // namespace

class EmailVerificationReminderTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row. The repository comes before
    // the bloc built on it, and the message bar is hidden because it is one instance for the whole
    // process and would carry a text over from an earlier row.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_shared<FakeAuthRepository>();
        repository_->restoredUser = unverifiedUser();
        bloc_ = std::make_shared<AuthBloc>(repository_);
        navigation_ = RecordingNavigator();
        timers_ = ManualTimers();
        notices_.clear();
        now_ = kStart;
        MessageBar::instance().hide();
    }

    void anUnverifiedUserIsRemindedAndOfferedTheDialog() {
        auto reminder = make();
        // Checked straight after make(), without running the event loop: the session is fetched
        // and the notification shown before the constructor returns. Only the dialog waits, which
        // is why it is first seen closed and then awaited with QTRY_VERIFY.
        QCOMPARE(notices_,
                 QStringList({"show Verify your email|Tap to verify ana@example.com and unlock your "
                              "account."}));
        QVERIFY(timers_.running(kHourly));
        // After the current frame.
        QVERIFY(!reminder->dialogOpen());
        QTRY_VERIFY(reminder->dialogOpen());
        QCOMPARE(reminder->email(), QString("ana@example.com"));
        // Notification and dialog each keep their own time stamp. Both equal kStart because the
        // test clock does not move while the dialog is awaited.
        QCOMPARE(preferences_->getInt(EmailVerificationReminder::kReminderKey), std::optional(kStart));
        QCOMPARE(preferences_->getInt(EmailVerificationReminder::kDialogKey), std::optional(kStart));
    }

    void withoutAnAddressTheBodySaysYourEmail() {
        repository_->restoredUser = unverifiedUser("");
        auto reminder = make();
        QCOMPARE(notices_,
                 QStringList({"show Verify your email|Tap to verify your email and unlock your account."}));
    }

    // Each reminder here is a new run of the application over the same preference file.
    void atMostOnceAnHourAcrossRestarts_data() {
        QTest::addColumn<qint64>("reminderAgo");
        QTest::addColumn<qint64>("dialogAgo");
        QTest::addColumn<bool>("notified");
        QTest::addColumn<bool>("offered");
        // An age of kStart stores kStart - kStart = 0 for both keys.
        QTest::newRow("never before") << kStart << kStart << true << true;
        QTest::newRow("59 minutes ago") << 59 * kMinute << 59 * kMinute << false << false;
        // The limit is inclusive: exactly 3,600,000 ms since the last time is due again, while 59
        // minutes, 3,540,000 ms, is not.
        QTest::newRow("an hour ago") << kHour << kHour << true << true;
        // The stamps are judged separately. Ten minutes holds the notification back while two
        // hours lets the dialog open; the next row turns this round.
        QTest::newRow("only the dialog due") << 10 * kMinute << 2 * kHour << false << true;
        QTest::newRow("only the notification due") << 3 * kHour << kMinute << true << false;
    }
    void atMostOnceAnHourAcrossRestarts() {
        QFETCH(qint64, reminderAgo);
        QFETCH(qint64, dialogAgo);
        QFETCH(bool, notified);
        QFETCH(bool, offered);
        // Written through the store from init(), then read by a new one on the same path, so the
        // row passes only if the stamps reached the file. The store must be replaced before
        // make(), which hands it to the reminder.
        QVERIFY(preferences_->setInt(EmailVerificationReminder::kReminderKey, kStart - reminderAgo));
        QVERIFY(preferences_->setInt(EmailVerificationReminder::kDialogKey, kStart - dialogAgo));
        // A fresh read of the file, as at the next start.
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        auto reminder = make();
        QCOMPARE(notices_.size(), notified ? 1 : 0);
        // One pass over the pending events is enough for a dialog that is due to open. Waiting
        // with QTRY_VERIFY would not do here, as half the rows expect it to stay closed.
        QCoreApplication::processEvents();
        QCOMPARE(reminder->dialogOpen(), offered);
    }

    void theHourlyTickRefreshesAndRemindsWhenAnHourHasPassed() {
        auto reminder = make();
        QTRY_VERIFY(reminder->dialogOpen());
        reminder->dismissDialog();
        // make() has already asked for the user, so the tick is measured against this count and
        // not against zero.
        const qsizetype refreshes = repository_->calls.count("currentUser");

        // Half an hour in, the tick still asks for the user again but shows nothing, so the count
        // of notices stays at 1.
        now_ += 30 * kMinute;
        QVERIFY(timers_.fire(kHourly));
        QCOMPARE(repository_->calls.count("currentUser"), refreshes + 1);
        QCOMPARE(notices_.size(), 1);

        // The second half hour brings the clock to kStart + 3,600,000, just due. The dialog was
        // dismissed above, so finding it open proves that this tick opened it again.
        now_ += 30 * kMinute;
        QVERIFY(timers_.fire(kHourly));
        QCOMPARE(notices_.size(), 2);
        QTRY_VERIFY(reminder->dialogOpen());
    }

    void returningToTheForegroundRemindsToo() {
        auto reminder = make();
        now_ += kHour;
        // No timer is fired here: the hour has passed on the clock alone, and coming back to the
        // foreground is enough to show the second notice.
        reminder->returnedToForeground();
        QCOMPARE(notices_.size(), 2);
    }

    void aVerifiedAddressStopsEverything() {
        auto reminder = make();
        // Changes only what the repository will answer. The reminder still works with the
        // unverified user until the tick below asks again.
        repository_->restoredUser = testUser();
        now_ += 2 * kHour;
        QVERIFY(timers_.fire(kHourly));
        QCOMPARE(notices_.last(), QString("withdraw"));
        QCOMPARE(notices_.count("withdraw"), 1);
        // One "show" from make() and one "withdraw" from the tick. Two hours have passed, so a
        // reminder would have been due, yet verification is looked at first and none is added.
        QCOMPARE(notices_.size(), 2);
        QVERIFY(!timers_.running(kHourly));
        // Nor does the dialog offered before the refresh open any more.
        QCoreApplication::processEvents();
        QVERIFY(!reminder->dialogOpen());
    }

    void aVerifiedUserIsNeverReminded() {
        repository_->restoredUser = testUser();
        auto reminder = make();
        // The notification is withdrawn although this run has shown none, and no stamp is written,
        // since nothing was shown.
        QCOMPARE(notices_, QStringList({"withdraw"}));
        QVERIFY(!timers_.running(kHourly));
        QVERIFY(!preferences_->contains(EmailVerificationReminder::kReminderKey));
    }

    void aSessionAlreadyKnownIsTakenAfterTheFirstFrame() {
        // The session is loaded before the reminder exists, and the check below confirms it. The
        // reminder then finds a user in the bloc at once and acts later from the event loop, so
        // the notice is awaited here instead of compared directly.
        launch(bloc_->refreshRequested());
        QVERIFY(bloc_->state().user());
        auto reminder = make();
        QTRY_COMPARE(notices_.size(), 1);
        QTRY_VERIFY(reminder->dialogOpen());
    }

    void theDialogButtonMailsACodeAndOpensVerification_data() {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("mailed") << true << "Verification email sent — check your inbox and spam.";
        QTest::newRow("refused") << false << "Too many requests";
    }
    void theDialogButtonMailsACodeAndOpensVerification() {
        QFETCH(bool, sent);
        QFETCH(QString, message);
        // Without this the fake repository lets the resend succeed. The failure's own text is what
        // the message bar is expected to show.
        if (!sent)
            repository_->resendAnswer = left(Failure(ServerFailure("Too many requests")));
        auto reminder = make();
        QTRY_VERIFY(reminder->dialogOpen());
        const qsizetype refreshes = repository_->calls.count("currentUser");
        // Closing the dialog, asking for the mail, the message and the navigation are all done
        // when this returns, so the checks need no event loop.
        reminder->resendFromDialog();
        QVERIFY(!reminder->dialogOpen());
        QVERIFY(repository_->calls.contains("resend"));
        QCOMPARE(MessageBar::instance().text(), message);
        QCOMPARE(MessageBar::instance().isError(), !sent);
        // The screen opens even when the mail was refused. codeSent carries the outcome, true for
        // "mailed" and false for "refused".
        QCOMPARE(navigation_.visited(),
                 QStringList({QString("push /verify-email codeSent=%1 email=ana@example.com")
                                  .arg(sent ? "true" : "false")}));
        // The verification screen closed at once here: the home screen's session is asked again.
        QCOMPARE(repository_->calls.count("currentUser"), refreshes + 1);
    }

    void onlyTheVerificationTapOpensTheScreen_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("visited");
        // A tap mails nothing, so the screen is told codeSent=false, unlike after a successful
        // resend from the dialog. Another feature's payload, such as "chat:42", causes no
        // navigation.
        QTest::newRow("verification")
            << "verify_email" << QStringList({"push /verify-email codeSent=false email=ana@example.com"});
        QTest::newRow("chat") << "chat:42" << QStringList();
    }
    void onlyTheVerificationTapOpensTheScreen() {
        QFETCH(QString, payload);
        QFETCH(QStringList, visited);
        auto reminder = make();
        reminder->notificationTapped(payload);
        QCOMPARE(navigation_.visited(), visited);
    }

    void closingStopsTheTimer() {
        auto reminder = make();
        // The reminder object is still alive after close(), so the tap below does reach it and
        // must be ignored.
        reminder->close();
        QVERIFY(!timers_.running(kHourly));
        reminder->notificationTapped("verify_email");
        QVERIFY(navigation_.visited().isEmpty());
    }

private:
    // Builds the reminder on the fixture's fakes. Notices are recorded as "show title|body" or
    // "withdraw", in the order they come. The bloc is passed as a bare pointer and the lambdas
    // capture the fixture, so a reminder must not outlive either; each test keeps it in a local.
    // nowMs reads now_ on every call, which lets a test move the time after construction.
    std::unique_ptr<EmailVerificationReminder> make() {
        return std::make_unique<EmailVerificationReminder>(
            EmailVerificationReminder::Services{
                .session = bloc_.get(),
                .repository = repository_,
                .notice = {.show = [this](const QString& title,
                                          const QString& body) { notices_ << "show " + title + "|" + body; },
                           .withdraw = [this] { notices_ << "withdraw"; }},
                .nowMs = [this] { return now_; }},
            *preferences_, navigation_.navigator(), timers_.factory());
    }

    // Declared before the store, so it is destroyed after it: the directory is removed once
    // nothing uses the file in it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeAuthRepository> repository_;
    std::shared_ptr<AuthBloc> bloc_;
    RecordingNavigator navigation_;
    ManualTimers timers_;
    QStringList notices_;
    // Milliseconds, moved only by the tests, so no test has to wait for real time to pass.
    qint64 now_ = kStart;
};

QTEST_GUILESS_MAIN(EmailVerificationReminderTest)
#include "EmailVerificationReminderTest.moc"
