// The password offered after a social sign-in, over a stand-in repository: the checks, the result the
// page closes with, and a failed save shown on the page itself.
#include "features/auth/presentation/SetPasswordViewModel.h"

#include "Await.h"
#include "FakeAuthRepository.h"
#include "RecordingNavigator.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// One text covers each way a password can be too weak, so the rows below differ in the rule they
// break and not in the message.
const QString kRequirements =
    "At least 8 characters, with one uppercase letter, one lowercase letter, and a number.";

} // namespace

// The model talks to the repository directly, without a bloc, and reports its outcome by closing
// the page with true or false. A refused or failed save must therefore record no navigation at
// all, since a close would tell the opener that the page is finished.
class SetPasswordViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        repository_ = std::make_shared<FakeAuthRepository>();
        navigation_ = RecordingNavigator();
    }

    // The first three weak rows after the empty one would be easy to break by loosening a rule, so
    // each fails exactly one.
    void weakOrMismatchedPasswordsAreRefusedLocally_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");
        // An empty password has its own message instead of the requirements. The confirmation
        // matches it and stays without an error.
        QTest::newRow("empty") << ""
                               << ""
                               << "Password is required"
                               << "";
        // Seven characters that meet the letter and digit rules, so only the length of eight is
        // missed.
        QTest::newRow("seven characters") << "Abcdef1"
                                          << "Abcdef1" << kRequirements << "";
        QTest::newRow("lower case only") << "abcdefg1"
                                         << "abcdefg1" << kRequirements << "";
        QTest::newRow("no digit") << "Abcdefgh"
                                  << "Abcdefgh" << kRequirements << "";
        // The password itself is fine, so only the confirmation is marked, with a bare sign
        // instead of a sentence.
        QTest::newRow("mismatch") << "Abcdefg1"
                                  << "Abcdefg2"
                                  << ""
                                  << "≠";
    }
    void weakOrMismatchedPasswordsAreRefusedLocally() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmError);
        auto model = make();
        model->setPassword(password);
        model->setConfirmPassword(confirmation);
        await(model->saved());
        QCOMPARE(model->passwordError(), passwordError);
        QCOMPARE(model->confirmError(), confirmError);
        QVERIFY(repository_->calls.isEmpty());
        QVERIFY(navigation_.visited().isEmpty());
    }

    // The value true travels back with the close, so the opener can tell a saved password from a
    // skipped one.
    void aSavedPasswordClosesWithTrue() {
        auto model = make();
        model->setPassword("Abcdefg1");
        model->setConfirmPassword("Abcdefg1");
        await(model->saved());
        QCOMPARE(repository_->calls, QStringList({"setPassword Abcdefg1"}));
        QCOMPARE(navigation_.visited(), QStringList({"close true"}));
    }

    void aFailedSaveStaysWithTheMessageUntilTheNextTry() {
        repository_->setPasswordAnswer = left(Failure(ValidationFailure("Password already set")));
        auto model = make();
        model->setPassword("Abcdefg1");
        model->setConfirmPassword("Abcdefg1");
        await(model->saved());
        // The failure's own text is kept in the model for the page to show, and saving has ended
        // so that another try is possible.
        QCOMPARE(model->saveError(), QString("Password already set"));
        QVERIFY(!model->saving());
        QVERIFY(navigation_.visited().isEmpty());
        // A successful save carries no value, which monostate stands for.
        repository_->setPasswordAnswer = right(std::monostate());
        // The passwords are not typed again, so they must survive the failure. The old message has
        // to be gone once this try succeeds.
        await(model->saved());
        QCOMPARE(model->saveError(), QString());
        QCOMPARE(navigation_.visited(), QStringList({"close true"}));
    }

    // Closes at once without validating the empty fields or calling the repository.
    void skippingClosesWithFalse() {
        auto model = make();
        model->skip();
        QCOMPARE(navigation_.visited(), QStringList({"close false"}));
        QVERIFY(repository_->calls.isEmpty());
    }

private:
    std::unique_ptr<SetPasswordViewModel> make() {
        return std::make_unique<SetPasswordViewModel>(repository_, navigation_.navigator());
    }

    // Shared with the model, so a test can change the answer between two tries.
    std::shared_ptr<FakeAuthRepository> repository_;
    RecordingNavigator navigation_;
};

QTEST_GUILESS_MAIN(SetPasswordViewModelTest)
#include "SetPasswordViewModelTest.moc"
