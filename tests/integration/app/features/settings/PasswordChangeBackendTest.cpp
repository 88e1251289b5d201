// The change-password form over the real settings controller, repository and backend client against the
// devserver, signed in as the demo account in the real keychain: a wrong current password is refused
// with the backend's words and changes nothing; a changed password then signs in, and the old one no
// longer does.
#include "Await.h"
#include "DevServerProcess.h"
#include "EitherValues.h"
#include "RecordingNavigator.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/settings/presentation/ChangePasswordViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QString kNewPassword = QStringLiteral("Fresh-pass2");

} // namespace

// Qt Test runs the slots in the order they are declared, and this order matters. The refused
// change comes first and leaves the account as it was; the second test really changes the
// password, so a test placed after it could no longer use kDemoPassword.
class PasswordChangeBackendTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Tokens left in the keychain by an earlier run would otherwise be picked up in place of
        // the sign-in below.
        await(SecureStorage().clearAll());
        storage_ = std::make_shared<SecureStorage>();
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        api_ = std::make_shared<ApiClient>(storage_);
        account_ = std::make_shared<AuthRepositoryImpl>(std::make_shared<AuthRemoteDataSource>(api_),
                                                        storage_, *preferences_);
        // No VPN client is passed because nothing here loads or registers devices.
        settings_ = std::make_shared<SettingsRepositoryImpl>(
            std::make_shared<SettingsRemoteDataSource>(api_, nullptr, *preferences_), *preferences_);
        // Both tests change the password of the account signed in here, so a failed login stops
        // the run at once.
        QVERIFY(!leftOf(
            await(account_->login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword, true))));
    }

    void init() {
        navigation_ = RecordingNavigator();
        MessageBar::instance().hide();
    }

    void aWrongCurrentPasswordChangesNothing() {
        const auto form = openForm();
        submit(*form, "Not-the-pass1", kNewPassword);
        // The request is still under way when submit() returns. The bar appearing marks its end,
        // and the checks after it can then be made directly.
        QTRY_VERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Current password is incorrect"));
        QVERIFY(navigation_.visited().isEmpty());
        // The form has to be usable again after a refusal, not stuck in its saving state.
        QVERIFY(!form->saving());
    }

    void theNewPasswordSignsInAndTheOldOneNoLonger() {
        const auto form = openForm();
        submit(*form, DevServerProcess::kDemoPassword, kNewPassword);
        QTRY_COMPARE(navigation_.visited(), QStringList({"back /settings"}));
        QVERIFY(!MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Password changed successfully"));

        // Signing out first makes the next logins depend on the password alone. The old password
        // is tried before the new one, so the run ends signed in.
        await(account_->logout());
        const std::optional<Failure> refused = leftOf(
            await(account_->login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword, true)));
        QVERIFY(refused);
        QCOMPARE(refused->message(), QString("Invalid email or password"));
        QVERIFY(!leftOf(await(account_->login(DevServerProcess::kDemoEmail, kNewPassword, true))));
    }

private:
    // Every form gets a cubit of its own over the shared repositories, so an error or success left
    // in the state by one test does not reach the next.
    std::unique_ptr<ChangePasswordViewModel> openForm() {
        auto cubit =
            std::make_shared<SettingsCubit>(settings_, account_, std::make_shared<ThemeCubit>(*preferences_));
        return std::make_unique<ChangePasswordViewModel>(cubit, navigation_.navigator());
    }
    // The confirmation repeats the new password, so the form's own comparison passes and the
    // request goes out. A QVERIFY that fails in here returns from this helper only; the calling
    // test goes on but is still marked as failed.
    static void submit(ChangePasswordViewModel& form, const QString& current, const QString& next) {
        form.setCurrentPassword(current);
        form.setNewPassword(next);
        form.setConfirmPassword(next);
        form.submit();
        QVERIFY(form.saving());
    }

    // Declared first so that the directory is removed last, after the store that keeps its file in
    // it.
    QTemporaryDir dir_;
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<AuthRepositoryImpl> account_;
    std::shared_ptr<SettingsRepositoryImpl> settings_;
    RecordingNavigator navigation_;
};

// The address and the signing key are known only once the server runs. The config has to be set
// before initTestCase() builds the API client, and the server outlives the test object because it
// is declared earlier.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DevServerProcess server;
    AppConfig config;
    config.apiBaseUrl = server.baseUrl();
    config.signingSecret = QString::fromLatin1(server.signingKey());
    AppConfig::initialize(config);
    PasswordChangeBackendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PasswordChangeBackendTest.moc"
