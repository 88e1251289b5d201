// E-mail verification over stand-in account calls and hand-fired timers: the address given or asked for,
// the checks before verifying, where a verified address leads, and the resend link's cool-down with its
// labels, during which it does nothing.
#include "features/auth/presentation/VerifyEmailViewModel.h"

#include "Await.h"
#include "FakeAccountCodes.h"
#include "ManualTimers.h"
#include "RecordingNavigator.h"
#include "core/widgets/MessageBar.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Taken from the view model, so the timer the tests fire and look for has the interval the model
// asks for.
constexpr auto kTick = VerifyEmailViewModel::kTick;

} // namespace

class VerifyEmailViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The message bar is one shared instance for the
    // whole process, so it is hidden here; the rest is built anew, and models made later by make()
    // receive these new objects.
    void init() {
        codes_ = std::make_shared<FakeAccountCodes>();
        navigation_ = RecordingNavigator();
        timers_ = ManualTimers();
        MessageBar::instance().hide();
    }

    void theAddressFieldShowsOnlyWithoutAnAddress_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("addressGiven");
        QTest::newRow("from registration") << "ana@example.com" << true;
        QTest::newRow("nothing given") << "" << false;
        // Text that is no address counts as not given, so the field is shown, yet the text itself
        // is kept for the user to correct.
        QTest::newRow("not an address") << "ana" << false;
    }
    void theAddressFieldShowsOnlyWithoutAnAddress() {
        QFETCH(QString, given);
        QFETCH(bool, addressGiven);
        auto model = make(given, false);
        QCOMPARE(model->addressGiven(), addressGiven);
        // Given or not, the address is what will be sent.
        QCOMPARE(model->email(), given);
    }

    void verifyRefusesLocally_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The code is valid in this row, so the refusal can come from the address alone, which is
        // empty once its spaces are trimmed.
        QTest::newRow("no address") << "  "
                                    << "123456"
                                    << "Enter a valid email";
        // Five digits, one short of the six required, beside a valid address.
        QTest::newRow("short code") << "ana@example.com"
                                    << "12345"
                                    << "Enter the 6-digit code from your email.";
    }
    void verifyRefusesLocally() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, message);
        auto model = make("", false);
        model->setEmail(email);
        model->setCode(code);
        // verified() is the form of the action that can be awaited, so the attempt has ended
        // before the checks run. verify(), used further down, returns while the call is still
        // under way.
        await(model->verified());
        QVERIFY(codes_->calls.isEmpty());
        QCOMPARE(MessageBar::instance().text(), message);
    }

    void aVerifiedAddressGoesToSignIn() {
        auto model = make("", false);
        // Both fields carry spaces around them; the recorded call below has none, so they are
        // trimmed before the checks and before sending.
        model->setEmail(" ana@example.com ");
        model->setCode(" 123456 ");
        await(model->verified());
        QCOMPARE(codes_->calls, QStringList({"verifyEmail ana@example.com 123456"}));
        QCOMPARE(MessageBar::instance().text(), QString("Email verified. Please sign in."));
        QVERIFY(!MessageBar::instance().isError());
        QCOMPARE(navigation_.visited(), QStringList({"go /login"}));
    }

    void aRefusedCodeStaysAndSaysWhy_data() {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("backend failure") << false << "Invalid or expired code";
        QTest::newRow("other error") << true << "Something went wrong. Please try again.";
    }
    void aRefusedCodeStaysAndSaysWhy() {
        QFETCH(bool, fault);
        QFETCH(QString, message);
        // The failure is set in both rows. When fault is true its words must not reach the user,
        // and the general sentence appears in their place.
        codes_->failure = ValidationFailure("Invalid or expired code");
        codes_->fault = fault;
        auto model = make("ana@example.com", false);
        model->setCode("000000");
        await(model->verified());
        QCOMPARE(MessageBar::instance().text(), message);
        QVERIFY(navigation_.visited().isEmpty());
        // The failing path has to clear busy as well, or the resend link and the way to sign-in
        // would stay blocked.
        QVERIFY(!model->busy());
    }

    void theResendLinkCountsDownAndIgnoresTapsMeanwhile() {
        auto model = make("ana@example.com", false);
        QCOMPARE(model->resendLabel(), QString("Resend verification email"));
        await(model->resent());
        QCOMPARE(codes_->calls, QStringList({"resend ana@example.com"}));
        QCOMPARE(MessageBar::instance().text(), QString("Verification email sent — check your inbox"));
        QCOMPARE(model->resendLabel(), QString("Resend in 30s"));
        QVERIFY(!model->resendEnabled());
        // A tap during the cool-down ends without a call: the count below is still one.
        await(model->resent());
        QCOMPARE(codes_->calls.size(), 1);

        QVERIFY(timers_.fire(kTick));
        QCOMPARE(model->resendLabel(), QString("Resend in 29s"));
        // Starts at 29 after the first tick and fires 28 more, which leaves 1. With the tick after
        // the loop that makes 30 ticks for 30 seconds.
        for (int second = 29; second > 1; --second)
            QVERIFY(timers_.fire(kTick));
        QCOMPARE(model->resendLabel(), QString("Resend in 1s"));
        QVERIFY(timers_.fire(kTick));
        // At zero the timer stops and the link offers a new code again.
        QCOMPARE(model->resendLabel(), QString("Resend code"));
        QVERIFY(model->resendEnabled());
        // Retried while events run, so a stop that takes effect a little later is accepted.
        QTRY_VERIFY(!timers_.running(kTick));
        await(model->resent());
        QCOMPARE(codes_->calls.size(), 2);
    }

    void openedAfterAResendStartsInTheCooldown() {
        // The last argument, codeSent, starts the countdown on construction, with no call made by
        // this screen.
        auto model = make("ana@example.com", true);
        QCOMPARE(model->resendLabel(), QString("Resend in 30s"));
        QVERIFY(timers_.running(kTick));
        await(model->resent());
        QVERIFY(codes_->calls.isEmpty());
    }

    void aFailedResendSaysSoAndStartsNoCooldown_data() {
        QTest::addColumn<bool>("fault");
        QTest::newRow("backend failure") << false;
        QTest::newRow("other error") << true;
    }
    void aFailedResendSaysSoAndStartsNoCooldown() {
        QFETCH(bool, fault);
        // Unlike a refused code, a failed resend does not show the failure's own words: both rows
        // expect the same fixed sentence.
        codes_->failure = ServerFailure("Too many requests");
        codes_->fault = fault;
        auto model = make("ana@example.com", false);
        await(model->resent());
        QCOMPARE(MessageBar::instance().text(), QString("Could not resend. Try again shortly."));
        // The first label is still there, not "Resend code", which appears after a countdown has
        // run out.
        QCOMPARE(model->resendLabel(), QString("Resend verification email"));
        QVERIFY(model->resendEnabled());
    }

    void aResendNeedsAnAddress() {
        auto model = make("", false);
        await(model->resent());
        QVERIFY(codes_->calls.isEmpty());
        QCOMPARE(MessageBar::instance().text(), QString("Enter a valid email"));
    }

    void closingStopsTheCountdown() {
        auto model = make("ana@example.com", true);
        model->close();
        // Checked without waiting, so close() itself must stop the timer before it returns.
        QVERIFY(!timers_.running(kTick));
    }

    void busyDisablesResendAndSignIn() {
        auto model = make("ana@example.com", false);
        // Must be set before verify(), so that the call stays open until release() and the busy
        // state can be looked at.
        codes_->hold = true;
        model->setCode("123456");
        model->verify();
        QVERIFY(model->busy());
        // No cool-down is running here, as codeSent is false and nothing was resent, so being busy
        // is what disables the link.
        QVERIFY(!model->resendEnabled());
        model->signIn();
        QVERIFY(navigation_.visited().isEmpty());
        codes_->release();
        // A single visit, made by the verification itself: the earlier signIn() was dropped, not
        // kept for later. It is checked right after release(), without running events in between.
        QCOMPARE(navigation_.visited(), QStringList({"go /login"}));
    }

private:
    // The model works on the fixture's own objects, so a test can change codes_ or fire timers_
    // after this call and the model sees it. Tests keep the result in a local variable, which ends
    // before init() replaces those objects.
    std::unique_ptr<VerifyEmailViewModel> make(const QString& email, bool codeSent) {
        return std::make_unique<VerifyEmailViewModel>(codes_, navigation_.navigator(), email, codeSent,
                                                      timers_.factory());
    }

    std::shared_ptr<FakeAccountCodes> codes_;
    RecordingNavigator navigation_;
    ManualTimers timers_;
};

QTEST_GUILESS_MAIN(VerifyEmailViewModelTest)
#include "VerifyEmailViewModelTest.moc"
