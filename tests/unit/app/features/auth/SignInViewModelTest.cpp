// The sign-in form over a stand-in repository: what the checks refuse before anything is sent, what a
// valid form sends, the remember-me box and the offered address, and what each answer leads to.
#include "features/auth/presentation/SignInViewModel.h"

#include "FakeAuthRepository.h"
#include "RecordingNavigator.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/domain/SessionPreferences.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// A submit goes from the model through a real AuthBloc to the fake repository, and the answer
// comes back as navigation or as a message in the bar. Success also triggers the connection check
// passed in by make(), which is counted here so that tests can tell it from a failed or abandoned
// sign-in. The remember-me tests use a real preference file instead.
class SignInViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // One test object serves all the tests, so the counter must be reset by hand along with the
    // fakes. The new directory keeps a remembered address from leaking into the next row.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_shared<FakeAuthRepository>();
        navigation_ = RecordingNavigator();
        connectionChecks_ = 0;
        MessageBar::instance().hide();
    }

    // Each row expects both field errors, with an empty string for a field that is accepted.
    void invalidFormsAreRefusedLocally_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "Email is required"
                                   << "Password is required";
        // Spaces count as no address at all, so the message is the one for a missing address and
        // not for a malformed one.
        QTest::newRow("blank address") << "   "
                                       << "secret1"
                                       << "Email is required"
                                       << "";
        QTest::newRow("no @") << "ana.example.com"
                              << "secret1"
                              << "Enter a valid email"
                              << "";
        // Five characters, one below the limit of six. Sign-in checks only the length here, so
        // "secret1" passes without an upper case letter.
        QTest::newRow("short password") << "ana@example.com"
                                        << "12345"
                                        << ""
                                        << "Password must be at least 6 characters";
    }
    void invalidFormsAreRefusedLocally() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        auto model = make();
        model->setEmail(email);
        model->setPassword(password);
        model->submit();
        // Compared without waiting, because a local refusal is complete when submit() returns.
        QCOMPARE(model->emailError(), emailError);
        QCOMPARE(model->passwordError(), passwordError);
        QVERIFY(repository_->calls.isEmpty());
    }

    void validFormSendsTrimmedAddressAndPasswordAsTyped() {
        auto model = make();
        model->setEmail("  ana@example.com ");
        model->setPassword(" secret1 ");
        model->setRememberMe(false);
        model->submit();
        QTRY_COMPARE(navigation_.visited(), QStringList({"go /home"}));
        // The doubled spaces are intended: one separates the parts of the record and the other
        // belongs to the password " secret1 ". The closing word comes from the unticked
        // remember-me box.
        QCOMPARE(repository_->calls, QStringList({"login ana@example.com  secret1  forget"}));
        QCOMPARE(model->emailError(), QString());
        // A successful sign-in asks for the connection check exactly once.
        QCOMPARE(connectionChecks_, 1);
    }

    // An empty optional means that the choice was never stored, which differs from a stored false.
    void rememberedAddressIsOffered_data() {
        QTest::addColumn<std::optional<bool>>("rememberMe");
        QTest::addColumn<QString>("lastEmail");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("offered");
        QTest::newRow("nothing stored") << std::optional<bool>() << "" << true << "";
        // Without a stored choice the box starts ticked and the last address is offered.
        QTest::newRow("absent means remember")
            << std::optional<bool>() << "ana@example.com" << true << "ana@example.com";
        QTest::newRow("remembered") << std::optional(true) << "ana@example.com" << true << "ana@example.com";
        // The address is still in the preferences, but an unticked box keeps it from being
        // offered.
        QTest::newRow("not remembered") << std::optional(false) << "ana@example.com" << false << "";
    }
    void rememberedAddressIsOffered() {
        QFETCH(std::optional<bool>, rememberMe);
        QFETCH(QString, lastEmail);
        QFETCH(bool, ticked);
        QFETCH(QString, offered);
        // Written only when present, so the other rows really test an absent key. It has to happen
        // before make(), as nothing after construction tells the model to read the preferences.
        if (rememberMe)
            QVERIFY(preferences_->setBool(SessionPreferences::kRememberMe, *rememberMe));
        if (!lastEmail.isEmpty())
            QVERIFY(preferences_->setString(SessionPreferences::kLastEmail, lastEmail));
        auto model = make();
        QCOMPARE(model->rememberMe(), ticked);
        QCOMPARE(model->email(), offered);
    }

    void failureIsShownInTheRedBarAndTheFormStays() {
        repository_->loginAnswer = left(Failure(AuthFailure("Invalid email or password")));
        auto model = make();
        model->setEmail("ana@example.com");
        model->setPassword("wrong-pass");
        model->submit();
        QTRY_VERIFY(MessageBar::instance().isShown());
        QCOMPARE(MessageBar::instance().text(), QString("Invalid email or password"));
        QVERIFY(MessageBar::instance().isError());
        // The form must be usable again after a refusal, so loading has to end together with the
        // message.
        QVERIFY(!model->loading());
        QVERIFY(navigation_.visited().isEmpty());
        QCOMPARE(connectionChecks_, 0);
    }

    void tapsWhileSigningInAreIgnored() {
        // The login stays open until releaseLogin(), which gives the test a stable moment in which
        // the form is loading.
        repository_->holdLogins = true;
        auto model = make();
        model->setEmail("ana@example.com");
        model->setPassword("secret1");
        model->submit();
        QTRY_VERIFY(model->loading());
        // The second tap arrives while the first login is open and must not add another call.
        model->submit();
        QCOMPARE(repository_->calls.size(), 1);
        repository_->releaseLogin();
        QTRY_COMPARE(navigation_.visited(), QStringList({"go /home"}));
        QVERIFY(!model->loading());
    }

    void closedFormNoLongerNavigates() {
        repository_->holdLogins = true;
        auto model = make();
        model->setEmail("ana@example.com");
        model->setPassword("secret1");
        model->submit();
        QTRY_VERIFY(model->loading());
        // Closing comes before the answer, so the successful login finds a form that may no longer
        // navigate or start the connection check.
        model->close();
        repository_->releaseLogin();
        QVERIFY(navigation_.visited().isEmpty());
        QCOMPARE(connectionChecks_, 0);
    }

    // These are pushed, so the sign-in page stays underneath, whereas a finished sign-in replaces
    // it with go.
    void linksOpenTheOtherScreensOnTop() {
        auto model = make();
        model->openRegister();
        model->openForgotPassword();
        QCOMPARE(navigation_.visited(), QStringList({"push /register", "push /forgot-password"}));
    }

private:
    // The callback captures the test object to count into it, which works because each model is
    // local to a test function and ends before that object does.
    std::unique_ptr<SignInViewModel> make() {
        return std::make_unique<SignInViewModel>(std::make_shared<AuthBloc>(repository_), *preferences_,
                                                 navigation_.navigator(), [this] { ++connectionChecks_; });
    }

    // Removes its folder on destruction, so it is declared before the store and outlives it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeAuthRepository> repository_;
    RecordingNavigator navigation_;
    int connectionChecks_ = 0;
};

QTEST_GUILESS_MAIN(SignInViewModelTest)
#include "SignInViewModelTest.moc"
