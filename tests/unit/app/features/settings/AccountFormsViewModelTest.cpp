// The change-password form, the profile editor and the data export over stand-in repositories: what is
// refused before anything is sent, what is sent, the spinner, and where each answer leads.
#include "Await.h"
#include "FakeAuthRepository.h"
#include "FakeSettingsRepository.h"
#include "RecordingNavigator.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/presentation/ChangePasswordViewModel.h"
#include "features/settings/presentation/ExportViewModel.h"
#include "features/settings/presentation/ProfileViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// One text for each kind of weak password: the form does not say which of the conditions failed.
const QString kWeak = "Use 8+ characters with an uppercase letter, a lowercase letter, and a number";

// A stand-in whose changes wait until the test lets them go, so the spinner can be seen.
class HeldPasswordChange : public FakeSettingsRepository {
public:
    // Closed from the start, so a change waits unless the test sets a value here. The gate is
    // shared, so test and waiting coroutine refer to the same one.
    std::shared_ptr<SharedResult<bool>> gate = std::make_shared<SharedResult<bool>>();

    QCoro::Task<Done> changePassword(QString current, QString next) override {
        // The coroutine keeps its own reference, so the gate it waits on stays alive even if the
        // member is replaced meanwhile.
        const auto held = gate;
        co_await *held;
        // The base class records the call, and it is reached after the gate opens. While a change
        // is held, the list of calls therefore does not show it.
        co_return co_await FakeSettingsRepository::changePassword(current, next);
    }
};

// An account whose profile saves wait, once the test sets a gate, until it opens it.
class HeldProfileSaves : public FakeAuthRepository {
public:
    // Empty by default, so saves go straight through. A test that wants to see the spinner puts a
    // gate here before it calls save().
    std::shared_ptr<SharedResult<bool>> gate;

    QCoro::Task<Either<Failure, User>> updateProfile(QString firstName, QString lastName,
                                                     QString username) override {
        // Read once when the save begins: a gate set later does not hold this save, and a null
        // pointer skips the wait.
        if (const auto held = gate)
            co_await *held;
        co_return co_await FakeAuthRepository::updateProfile(firstName, lastName, username);
    }
};

} // namespace

class AccountFormsViewModelTest : public QObject {
    Q_OBJECT
private slots:
    // The temporary folder lives as long as the test class, so the preferences file of the test
    // before is deleted before a store is opened on the same path. Both repositories are new,
    // which brings a closed password gate, no profile gate and no recorded calls.
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath("preferences.json"));
        store_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        settings_ = std::make_shared<HeldPasswordChange>();
        account_ = std::make_shared<HeldProfileSaves>();
        navigation_ = RecordingNavigator();
        MessageBar::instance().hide();
    }

    void passwordFormsAreCheckedBeforeSending_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        // The expected errors stand in the order of the fields: current, new, confirmation. An
        // empty string means no error at that field.
        QTest::addColumn<QStringList>("errors");
        // The confirmation has no error of its own here: it is empty, but so is the new password,
        // and the two match.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << QStringList({"Required", "Required", ""});
        QTest::newRow("current missing") << ""
                                         << "Newer-pass1"
                                         << "Newer-pass1" << QStringList({"Required", "", ""});
        // "Ab-de1" has an uppercase letter, a lowercase letter and a digit, so its length of six
        // is the one thing wrong with it.
        QTest::newRow("six characters") << "Old-pass1"
                                        << "Ab-de1"
                                        << "Ab-de1" << QStringList({"", kWeak, ""});
        // Eleven characters with a digit, refused just for the missing uppercase letter.
        QTest::newRow("lower case only") << "Old-pass1"
                                         << "newer-pass1"
                                         << "newer-pass1" << QStringList({"", kWeak, ""});
        QTest::newRow("no digit") << "Old-pass1"
                                  << "Newer-pass"
                                  << "Newer-pass" << QStringList({"", kWeak, ""});
        // "Old-pass1" passes the strength rule with nine characters, both cases and a digit, so
        // the message must come from the comparison with the current password.
        QTest::newRow("same as current")
            << "Old-pass1"
            << "Old-pass1"
            << "Old-pass1" << QStringList({"", "Must differ from current password", ""});
        QTest::newRow("confirmation differs")
            << "Old-pass1"
            << "Newer-pass1"
            << "Newer-pass2" << QStringList({"", "", "Passwords do not match"});
        // Beside a filled new password, an empty confirmation is reported as a mismatch and not as
        // "Required".
        QTest::newRow("confirmation empty") << "Old-pass1"
                                            << "Newer-pass1"
                                            << "" << QStringList({"", "", "Passwords do not match"});
    }
    void passwordFormsAreCheckedBeforeSending() {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, errors);
        const auto form = openChangePassword();
        form->setCurrentPassword(current);
        form->setNewPassword(next);
        form->setConfirmPassword(confirmation);
        form->submit();
        QCOMPARE(QStringList(
                     {form->currentPasswordError(), form->newPasswordError(), form->confirmPasswordError()}),
                 errors);
        QVERIFY(!form->saving());
        settings_->gate->set(true);
        QCoreApplication::processEvents();
        QVERIFY(settings_->calls.isEmpty());
    }

    // Eight characters with both cases and a digit pass.
    void aChangedPasswordSaysSoAndGoesBack() {
        const auto form = openChangePassword();
        fillPasswords(*form, "Old-pass1", "Abcdef12");
        form->submit();
        // True as soon as submit() returns, because the closed gate holds the change. That leaves
        // time for the second tap.
        QVERIFY(form->saving());
        // A second tap while saving sends nothing more.
        form->submit();
        settings_->gate->set(true);
        QTRY_VERIFY(!form->saving());
        // Comparing the whole list proves that the second tap added no call. The current password
        // goes first, then the new one; the confirmation is not sent.
        QCOMPARE(settings_->calls, QStringList({"changePassword Old-pass1 Abcdef12"}));
        QCOMPARE(navigation_.visited(), QStringList({"back /settings"}));
        QVERIFY(MessageBar::instance().isShown());
        QVERIFY(!MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Password changed successfully"));
    }

    void aRefusedChangeShowsTheBackendsWordsAndStays() {
        // The values typed below pass the local checks, so the refusal comes from the repository
        // and its message is shown word for word.
        settings_->passwordFailure = Failure(ValidationFailure("Current password is incorrect"));
        const auto form = openChangePassword();
        fillPasswords(*form, "Wrong-pass1", "Newer-pass1");
        form->submit();
        settings_->gate->set(true);
        QTRY_VERIFY(!form->saving());
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Current password is incorrect"));
        QVERIFY(navigation_.visited().isEmpty());
    }

    void theEditorStartsWithTheUsersNames_data() {
        QTest::addColumn<std::optional<QString>>("username");
        QTest::addColumn<std::optional<QString>>("lastName");
        QTest::newRow("all names") << std::optional<QString>("ana.b") << std::optional<QString>("Berg");
        QTest::newRow("no username, no last name") << std::optional<QString>() << std::optional<QString>();
    }
    void theEditorStartsWithTheUsersNames() {
        QFETCH(std::optional<QString>, username);
        QFETCH(std::optional<QString>, lastName);
        // Has to be set before openProfile(), which asks the session for its user straight away.
        // Fields not named here, such as role and status, keep the values User gives them.
        account_->restoredUser = User({.id = "u-1",
                                       .email = "ana@example.com",
                                       .username = username,
                                       .firstName = "Ana",
                                       .lastName = lastName,
                                       .createdAt = QDateTime::currentDateTimeUtc()});
        const auto editor = openProfile();
        // openProfile() returns without waiting for the session's answer, so the first check is
        // retried until the user has arrived. The checks after it can then look once.
        QTRY_COMPARE(editor->email(), QString("ana@example.com"));
        QCOMPARE(editor->firstName(), QString("Ana"));
        QCOMPARE(editor->lastName(), lastName.value_or(QString()));
        QCOMPARE(editor->username(), username.value_or(QString()));
        // Ana Berg gives A and B. Without a last name the first two letters of the first name are
        // used in capitals, so Ana gives AN.
        QCOMPARE(editor->initials(), lastName ? QString("AB") : QString("AN"));
    }

    void profileSavesAreTrimmedAndLeaveOutAnEmptyUsername_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("sent");
        // The recorded call joins first name, last name and username with bars. For an empty or
        // blank username nothing follows the last bar.
        QTest::newRow("a username") << "  ana.b "
                                    << "updateProfile Ana|Berg|ana.b";
        QTest::newRow("empty") << ""
                               << "updateProfile Ana|Berg|";
        QTest::newRow("only spaces") << "   "
                                     << "updateProfile Ana|Berg|";
    }
    void profileSavesAreTrimmedAndLeaveOutAnEmptyUsername() {
        QFETCH(QString, username);
        QFETCH(QString, sent);
        account_->restoredUser = testUser();
        const auto editor = openProfile();
        // Edits begin after the session's names have arrived, so that filling in those names
        // cannot overwrite what the test types.
        QTRY_COMPARE(editor->firstName(), QString("Ana"));
        editor->setFirstName(" Ana ");
        editor->setLastName("\tBerg");
        editor->setUsername(username);
        // Drops the calls made while opening. The check below looks for the one expected entry and
        // does not mind others around it.
        account_->calls.clear();
        editor->save();
        QTRY_VERIFY(account_->calls.contains(sent));
    }

    // The session is asked again, so the drawer shows the new names; the editor closes with a green bar.
    void aSavedProfileShowsEverywhere() {
        account_->restoredUser = testUser();
        const auto editor = openProfile();
        QTRY_COMPARE(session_->user()->firstName, std::optional<QString>("Ana"));
        editor->setFirstName("Anna");
        editor->setLastName("Berg");
        account_->gate = std::make_shared<SharedResult<bool>>();
        editor->save();
        QVERIFY(editor->saving());
        // A second tap while saving sends nothing more.
        editor->save();
        account_->gate->set(true);
        QTRY_VERIFY(!editor->saving());
        // Counted after the gate has opened, since the call is recorded then; a second save let
        // through would make this 2.
        QCOMPARE(account_->calls.count("updateProfile Anna|Berg|"), 1);
        // Read from the session and not from the editor: the new last name can get there just by
        // the session fetching its user again, which may end after the save does.
        QTRY_COMPARE(session_->user()->lastName, std::optional<QString>("Berg"));
        QCOMPARE(session_->user()->firstName, std::optional<QString>("Anna"));
        QCOMPARE(navigation_.visited(), QStringList({"back /settings"}));
        QVERIFY(!MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Profile updated"));
    }

    void aRefusedProfileStaysOpen() {
        account_->restoredUser = testUser();
        account_->profileAnswer = false;
        const auto editor = openProfile();
        QTRY_COMPARE(editor->firstName(), QString("Ana"));
        editor->setUsername("taken");
        editor->save();
        QTRY_VERIFY(!editor->saving());
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Could not update profile"));
        QVERIFY(navigation_.visited().isEmpty());
        // The typed name is still there after the refusal, so the user can change it and try
        // again.
        QCOMPARE(editor->username(), QString("taken"));
    }

    void theExportIsShownAndCopied() {
        // Line breaks, indentation and quotes are part of the text and must reach both the screen
        // and the clipboard unchanged.
        settings_->exportText = "{\n  \"user\": \"ana\"\n}";
        ExportViewModel screen(settings_, navigation_.navigator());
        // Nothing here asks for the export: constructing the view model starts it, so the test
        // just waits for the end of loading.
        QTRY_VERIFY(!screen.loading());
        QVERIFY(!screen.failed());
        QCOMPARE(screen.text(), settings_->exportText);
        screen.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), settings_->exportText);
        QCOMPARE(MessageBar::instance().text(), QString("Export copied to clipboard"));
        QVERIFY(!MessageBar::instance().isError());
    }

    void aFailedExportOffersRetry() {
        // Must be set before the screen is constructed, because that already sends the first
        // request.
        settings_->exportFailure = Failure(NetworkFailure());
        ExportViewModel screen(settings_, navigation_.navigator());
        QTRY_VERIFY(screen.failed());
        QVERIFY(!screen.loading());
        QVERIFY(screen.text().isEmpty());
        settings_->exportFailure.reset();
        screen.retry();
        QTRY_VERIFY(!screen.failed());
        QCOMPARE(screen.text(), settings_->exportText);
        // One request from opening the screen and one from retry(); a failure is not retried by
        // itself.
        QCOMPARE(settings_->calls.count("exportPersonalData"), 2);
    }

private:
    // A new settings cubit for each form, over the settings_ and account_ of the moment, so a test
    // can set failures before or after this call.
    std::unique_ptr<ChangePasswordViewModel> openChangePassword() {
        auto cubit =
            std::make_shared<SettingsCubit>(settings_, account_, std::make_shared<ThemeCubit>(*store_));
        return std::make_unique<ChangePasswordViewModel>(cubit, navigation_.navigator());
    }
    // The confirmation repeats the new password, so a form filled this way cannot be stopped by a
    // mismatch.
    static void fillPasswords(ChangePasswordViewModel& form, const QString& current, const QString& next) {
        form.setCurrentPassword(current);
        form.setNewPassword(next);
        form.setConfirmPassword(next);
    }
    // Over the real session the drawer hands it, asked once already as the drawer's is.
    std::unique_ptr<ProfileViewModel> openProfile() {
        // The editor receives a plain pointer to the session, so the fixture keeps the owner in
        // session_. It must not be replaced while an editor made from it is still in use.
        session_ = std::make_shared<AuthBloc>(account_);
        // Started but not awaited, so the editor may still be empty on return; callers wait for a
        // field or for the session's user before they go on.
        launch(session_->checkAgain());
        return std::make_unique<ProfileViewModel>(account_, session_.get(), navigation_.navigator());
    }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> store_;
    // Held by their own types and not by the interface, so that the tests can reach the gates,
    // recorded calls and answers.
    std::shared_ptr<HeldPasswordChange> settings_;
    std::shared_ptr<HeldProfileSaves> account_;
    std::shared_ptr<AuthBloc> session_;
    RecordingNavigator navigation_;
};

// The clipboard belongs to QGuiApplication, so this test cannot use the guiless main of the
// authentication tests.
QTEST_MAIN(AccountFormsViewModelTest)
#include "AccountFormsViewModelTest.moc"
