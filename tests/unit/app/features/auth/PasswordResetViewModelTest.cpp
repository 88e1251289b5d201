// The forgotten-password steps over stand-in account calls: what each step refuses before calling, what
// it sends, how a failure or a fault is shown and keeps the step, the busy wrapper, and resending.
#include "features/auth/presentation/PasswordResetViewModel.h"

#include "Await.h"
#include "FakeAccountCodes.h"
#include "RecordingNavigator.h"
#include "core/widgets/MessageBar.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// Each test builds a fresh view model over the shared fake, types into it, submits and then reads
// three places: the fake's list of calls, the model's step and the message bar. reach() brings a
// model to a later step by going through the earlier ones for real, so its calls land in the same
// list. Holding and releasing the fake lets a test look at the model while a call is still
// pending.
class PasswordResetViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The bar is a single shared
    // instance, so a message from an earlier row would otherwise still be showing when
    // aClosedPageShowsNothingAndStays checks that nothing is shown.
    void init() {
        codes_ = std::make_shared<FakeAccountCodes>();
        navigation_ = RecordingNavigator();
        MessageBar::instance().hide();
    }

    // Walks the whole path with one model, so it also proves that values typed in earlier steps
    // are kept for later calls.
    void theFourStepsSendWhatWasTyped() {
        auto model = make();
        model->setEmail("  ana@example.com ");
        await(model->submitted());
        QCOMPARE(model->step(), QString("code"));
        QCOMPARE(model->sentTo(), QString("ana@example.com"));
        model->setCode(" 123456 ");
        await(model->submitted());
        QCOMPARE(model->step(), QString("password"));
        // Length is all the reset asks for: lower case only passes here, unlike registration.
        model->setNewPassword("lowercase");
        model->setConfirmPassword("lowercase");
        await(model->submitted());
        QCOMPARE(model->step(), QString("done"));
        // The address and the code arrive without the spaces typed around them. The last call
        // carries address, code and password together, although only the passwords were typed in
        // that step.
        QCOMPARE(codes_->calls, QStringList({"forgot ana@example.com", "verifyReset ana@example.com 123456",
                                             "reset ana@example.com 123456 lowercase"}));
        // In the done step the same submit no longer moves the form on but leads back to the
        // sign-in page.
        await(model->submitted());
        QCOMPARE(navigation_.visited(), QStringList({"back /login"}));
    }

    // The step column is the number of the step under test: 0 for the address, 1 for the code, 2
    // for the new password. The confirmation matters only in step 2 and stays empty elsewhere.
    void eachStepRefusesLocally_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("no @") << 0 << " ana.example.com "
                              << ""
                              << "Enter a valid email";
        QTest::newRow("empty address") << 0 << "   "
                                       << ""
                                       << "Enter a valid email";
        QTest::newRow("five digits") << 1 << "12345"
                                     << ""
                                     << "Enter the 6-digit code from your email.";
        // Six spaces have the right length for a code, yet they must be refused like a short one,
        // so length alone is not enough.
        QTest::newRow("blank code") << 1 << "      "
                                    << ""
                                    << "Enter the 6-digit code from your email.";
        // Six characters pass sign-in but not the reset.
        QTest::newRow("six characters") << 2 << "Abc123"
                                        << "Abc123"
                                        << "Password must be at least 8 characters.";
        QTest::newRow("mismatch") << 2 << "Strong-pass1"
                                  << "Strong-pass2"
                                  << "Passwords do not match.";
    }
    void eachStepRefusesLocally() {
        QFETCH(int, step);
        QFETCH(QString, typed);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        auto model = make();
        // The cast relies on the order of the Step enumerators. Reordering them would send a row
        // to the wrong step.
        reach(*model, PasswordResetViewModel::Step(step));
        // Taken after reach(), because the walk itself records calls: for step 2 the list already
        // holds one forgot and one verifyReset. The refused submit must leave it exactly as it
        // was.
        const QStringList before = codes_->calls;
        if (step == 0)
            model->setEmail(typed);
        else if (step == 1)
            model->setCode(typed);
        else {
            model->setNewPassword(typed);
            model->setConfirmPassword(confirmation);
        }
        await(model->submitted());
        QCOMPARE(int(model->currentStep()), step);
        QCOMPARE(codes_->calls, before);
        QCOMPARE(MessageBar::instance().text(), message);
        QVERIFY(MessageBar::instance().isError());
    }

    // With fault set, the call ends in an unexpected error instead of a reported failure, and the
    // user sees a general sentence rather than the failure's own text.
    void aRefusedCallKeepsTheStepAndSaysWhy_data() {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("backend failure") << false << "Invalid or expired code";
        QTest::newRow("other error") << true << "Something went wrong. Please try again.";
    }
    void aRefusedCallKeepsTheStepAndSaysWhy() {
        QFETCH(bool, fault);
        QFETCH(QString, message);
        auto model = make();
        reach(*model, PasswordResetViewModel::Step::Code);
        // Set only now, since the call made inside reach() has to succeed for the model to arrive
        // at the code step.
        codes_->failure = ValidationFailure("Invalid or expired code");
        codes_->fault = fault;
        model->setCode("654321");
        await(model->submitted());
        QCOMPARE(model->step(), QString("code"));
        QCOMPARE(MessageBar::instance().text(), message);
        QVERIFY(!model->busy());
        // The same step can be tried again.
        codes_->failure.reset();
        codes_->fault = false;
        // Nothing is typed again, so passing here also shows that the refused code stayed in the
        // model and that the busy state was lifted.
        await(model->submitted());
        QCOMPARE(model->step(), QString("password"));
    }

    void whileBusyTapsAreIgnored() {
        auto model = make();
        model->setEmail("ana@example.com");
        // A held call stays open until release(), which keeps the model busy long enough to tap
        // again.
        codes_->hold = true;
        model->submit();
        QVERIFY(model->busy());
        model->submit();
        model->resendCode();
        // One entry means that neither the second submit nor the resend got through while the
        // first call was open.
        QCOMPARE(codes_->calls, QStringList({"forgot ana@example.com"}));
        codes_->release();
        // The answer may need the event loop to reach the model, so this polls instead of
        // comparing once.
        QTRY_COMPARE(model->step(), QString("code"));
        QVERIFY(!model->busy());
    }

    void resendingRepeatsTheFirstCallAndStays() {
        auto model = make();
        reach(*model, PasswordResetViewModel::Step::Code);
        await(model->resent());
        // The second entry equals the first: the resend uses the address from the email step,
        // without it being typed again.
        QCOMPARE(codes_->calls, QStringList({"forgot ana@example.com", "forgot ana@example.com"}));
        QCOMPARE(model->step(), QString("code"));
    }

    // The page closes between sending and answering. The prepared failure would normally raise the
    // bar, so a hidden bar shows that the late answer was dropped.
    void aClosedPageShowsNothingAndStays() {
        auto model = make();
        model->setEmail("ana@example.com");
        codes_->hold = true;
        codes_->failure = ValidationFailure("No such account");
        model->submit();
        model->close();
        codes_->release();
        QCOMPARE(model->step(), QString("email"));
        QVERIFY(!MessageBar::instance().isShown());
    }

private:
    // The model shares codes_ with the test, so answers can still be changed after the model is
    // built.
    std::unique_ptr<PasswordResetViewModel> make() {
        return std::make_unique<PasswordResetViewModel>(codes_, navigation_.navigator());
    }

    // Walks the steps before `step` with answers that pass.
    void reach(PasswordResetViewModel& model, PasswordResetViewModel::Step step) {
        // A new model already starts at the address step, so there is nothing to walk.
        if (step == PasswordResetViewModel::Step::Email)
            return;
        model.setEmail("ana@example.com");
        await(model.submitted());
        if (step == PasswordResetViewModel::Step::Code)
            return;
        model.setCode("123456");
        await(model.submitted());
    }

    std::shared_ptr<FakeAccountCodes> codes_;
    RecordingNavigator navigation_;
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PasswordResetViewModelTest)
#include "PasswordResetViewModelTest.moc"
