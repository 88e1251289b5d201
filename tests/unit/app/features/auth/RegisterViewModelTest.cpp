// The registration form over a stand-in repository: the checks that refuse a form before anything is
// sent, the terms box that stops a valid form, the consent stored with a sent form, and what the
// answers lead to.
#include "features/auth/presentation/RegisterViewModel.h"

#include "FakeAuthRepository.h"
#include "LoopbackAppConfig.h"
#include "RecordingNavigator.h"
#include "core/consent/ConsentService.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// Forms are filled through fill(), submitted through a real AuthBloc and ConsentService, and
// judged by what reaches the fake repository, the preference file and the navigator. A refused
// form must leave no trace in the first two, while a sent one must leave its consent in the
// preferences as well as its call in the repository.
class RegisterViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole class, so the client is shared between tests, while init() renews
    // the state that tests look at.
    void initTestCase() {
        // Never contacted: registering only stores the consent, it reports nothing.
        initializeAppConfigWithoutBackend();
        api_ = std::make_shared<ApiClient>(std::make_shared<SecureStorage>());
    }

    // The directory comes first because the preference file lives in it. A new one for each row
    // matters: consent stored by an earlier row would break the checks that no consent was
    // written.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_shared<FakeAuthRepository>();
        navigation_ = RecordingNavigator();
        MessageBar::instance().hide();
    }

    // The errors column lists the expected texts in the order email, password, confirmation, and
    // an empty string means that the field shows no error.
    void invalidFormsAreRefusedLocally_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("errors");
        // Two empty passwords count as equal, so the confirmation has no complaint of its own.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QStringList({"Email is required", "Password is required", ""});
        QTest::newRow("no @") << "ana"
                              << "Secret-pass1"
                              << "Secret-pass1" << QStringList({"Enter a valid email", "", ""});
        QTest::newRow("no digit") << "ana@example.com"
                                  << "Secret-pass"
                                  << "Secret-pass" << QStringList({"", kWeak, ""});
        QTest::newRow("no upper case") << "ana@example.com"
                                       << "secret-pass1"
                                       << "secret-pass1" << QStringList({"", kWeak, ""});
        // Seven characters with an upper case letter, lower case letters and a digit: only the
        // length is wrong, one short of eight.
        QTest::newRow("seven characters") << "ana@example.com"
                                          << "Secre1x"
                                          << "Secre1x" << QStringList({"", kWeak, ""});
        QTest::newRow("mismatch") << "ana@example.com"
                                  << "Secret-pass1"
                                  << "Secret-pass2" << QStringList({"", "", "Passwords do not match"});
    }
    void invalidFormsAreRefusedLocally() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, errors);
        auto model = make();
        fill(*model, email, password, confirmation);
        // Ticked so that the terms box cannot be what stops the form, leaving the field checks as
        // the only cause.
        model->setAcceptTerms(true);
        model->submit();
        // Read straight after submit() without waiting, so the checks have to finish inside that
        // call.
        QCOMPARE(QStringList({model->emailError(), model->passwordError(), model->confirmPasswordError()}),
                 errors);
        QVERIFY(repository_->calls.isEmpty());
        // Consent belongs to a form that is really sent. Storing it before the checks would record
        // an agreement for a refused form.
        QVERIFY(!preferences_->contains(ConsentService::kTermsAcceptedKey));
    }

    // fill() does not touch the terms box, so this also relies on a new model starting with it
    // unticked.
    void untickedTermsStopAValidForm() {
        auto model = make();
        fill(*model, "ana@example.com", "Secret-pass1", "Secret-pass1");
        model->submit();
        QVERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        // The missing tick is reported in the bar, unlike the field errors, which the model keeps
        // beside their fields.
        QCOMPARE(MessageBar::instance().text(), QString("Please agree to the Terms of Use to continue"));
        QVERIFY(repository_->calls.isEmpty());
        QVERIFY(!preferences_->contains(ConsentService::kTermsAcceptedKey));
        QVERIFY(navigation_.visited().isEmpty());
    }

    void validFormStoresConsentAndRegisters_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<bool>("diagnostics");
        QTest::addColumn<QString>("sent");
        QTest::newRow("names trimmed")
            << " Ana "
            << "Lima  " << true << "register ana@example.com Ana Lima Secret-pass1 ";
        // Two spaces and an empty string both have to arrive as no name at all, not as an empty
        // name.
        QTest::newRow("blank names are none")
            << "  "
            << "" << false << "register ana@example.com <none> <none> Secret-pass1 ";
    }
    void validFormStoresConsentAndRegisters() {
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(bool, diagnostics);
        QFETCH(QString, sent);
        auto model = make();
        // The address loses its outer spaces but the password keeps its trailing one, which is why
        // the expected records end in a space.
        fill(*model, " ana@example.com ", "Secret-pass1 ", "Secret-pass1 ");
        model->setFirstName(firstName);
        model->setLastName(lastName);
        model->setAcceptTerms(true);
        model->setShareDiagnostics(diagnostics);
        model->submit();
        // Registering finishes later than submit(), so this waits for the navigation first. The
        // comparisons below then look at a finished registration.
        QTRY_COMPARE(navigation_.visited(), QStringList({"go /verify-email ana@example.com"}));
        QCOMPARE(repository_->calls, QStringList({sent}));
        QCOMPARE(preferences_->getBool(ConsentService::kTermsAcceptedKey), std::optional(true));
        // A declined choice is stored as false, not left absent, so a refusal can be told apart
        // from a question never answered.
        QCOMPARE(preferences_->getBool(ConsentService::kCrashConsentKey), std::optional(diagnostics));
        // The consent is stored locally and marked as not yet reported.
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(false));
    }

    void serverFailureIsShownAndTheFormStays() {
        // Prepared before submitting, so the form passes the local checks and is turned down only
        // by the repository's answer.
        repository_->registerAnswer =
            left(Failure(ServerFailure("An account with this email already exists")));
        auto model = make();
        fill(*model, "ana@example.com", "Secret-pass1", "Secret-pass1");
        model->setAcceptTerms(true);
        model->submit();
        QTRY_VERIFY(MessageBar::instance().isShown());
        QCOMPARE(MessageBar::instance().text(), QString("An account with this email already exists"));
        QVERIFY(navigation_.visited().isEmpty());
        // Loading must end after a failure too, or the form could not be sent again.
        QVERIFY(!model->loading());
    }

    void backReturnsToSignIn() {
        auto model = make();
        model->back();
        QCOMPARE(navigation_.visited(), QStringList({"back /login"}));
    }

private:
    // Shared by the rows that break a single password rule: length, upper case and digit all give
    // this one text.
    static inline const QString kWeak =
        "Use 8+ characters with an uppercase letter, a lowercase letter, and a number";

    // The service works on the preferences that the test reads afterwards, and the bloc on the
    // same repository. Both wrappers are new for each model.
    std::unique_ptr<RegisterViewModel> make() {
        return std::make_unique<RegisterViewModel>(std::make_shared<AuthBloc>(repository_),
                                                   std::make_shared<ConsentService>(*preferences_, api_),
                                                   navigation_.navigator());
    }
    // Sets only the three fields that are validated. Names, terms and diagnostics keep their
    // starting values unless a test changes them.
    static void fill(RegisterViewModel& model, const QString& email, const QString& password,
                     const QString& confirmation) {
        model.setEmail(email);
        model.setPassword(password);
        model.setConfirmPassword(confirmation);
    }

    std::shared_ptr<ApiClient> api_;
    // QTemporaryDir deletes its folder when destroyed, so it is held for as long as the store uses
    // the file. As it is declared before the store, it also outlives it at the end.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeAuthRepository> repository_;
    RecordingNavigator navigation_;
};

QTEST_GUILESS_MAIN(RegisterViewModelTest)
#include "RegisterViewModelTest.moc"
