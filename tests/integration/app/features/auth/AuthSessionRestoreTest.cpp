// Signing in to the devserver as the demo account and starting again: the session lands in the real
// keychain (a private Secret Service), and a second run — a fresh repository over a fresh keychain client
// and a fresh preference store on the same file — picks it up only when "remember me" was ticked. Then
// signing out ends the session at the backend too.
#include "Await.h"
#include "DevServerProcess.h"
#include "SignedHttp.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/domain/SessionPreferences.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Everything one run of the application holds of the session: its keychain client, its preference store
// read from the file, its backend client, the repository and a controller over them.
struct Run {
    std::shared_ptr<SecureStorage> storage = std::make_shared<SecureStorage>();
    PreferenceStore preferences;
    std::shared_ptr<AuthRepositoryImpl> repository;
    AuthBloc bloc;

    explicit Run(const QString& preferenceFile)
        : preferences(preferenceFile)
        , repository(std::make_shared<AuthRepositoryImpl>(
              std::make_shared<AuthRemoteDataSource>(std::make_shared<ApiClient>(storage)), storage,
              preferences))
        , bloc(repository) {}
};

// The keychain entry as the Secret Service itself holds it, read with libsecret's own tool rather than
// through the client: attributes as QtKeychain files them (the key as "user", the service as "server").
QString keyringEntry(const QString& key) {
    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", SecureStorage::kServiceName, "user", key});
    if (!lookup.waitForFinished(10000) || lookup.exitCode() != 0)
        return {};
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

} // namespace

class AuthSessionRestoreTest : public QObject {
    Q_OBJECT
public:
    explicit AuthSessionRestoreTest(DevServerProcess& server)
        : server_(server) {}

private slots:
    void init() {
        await(SecureStorage().clearAll());
        dir_ = std::make_unique<QTemporaryDir>();
    }

    void sessionOutlivesARestartOnlyWhenRemembered_data() {
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("remember me ticked") << true;
        QTest::newRow("remember me not ticked") << false;
    }
    void sessionOutlivesARestartOnlyWhenRemembered() {
        QFETCH(bool, rememberMe);
        const QString preferenceFile = dir_->filePath("preferences.json");
        QString accessToken;
        {
            Run first(preferenceFile);
            await(first.bloc.loginRequested(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword,
                                            rememberMe));
            QCOMPARE(first.bloc.state().kind(), AuthState::Kind::Authenticated);
            QCOMPARE(first.bloc.state().user()->email(), DevServerProcess::kDemoEmail);

            accessToken = await(first.storage->getAccessToken()).value_or(QString());
            QCOMPARE(accessToken.count('.'), 2);
            QCOMPARE(keyringEntry(SecureStorage::kAccessToken), accessToken);
            QVERIFY(!keyringEntry(SecureStorage::kRefreshToken).isEmpty());
            QCOMPARE(keyringEntry(SecureStorage::kUserEmail), DevServerProcess::kDemoEmail);
        }

        Run second(preferenceFile);
        QCOMPARE(second.preferences.getBool(SessionPreferences::kRememberMe), std::optional(rememberMe));
        await(second.bloc.checkRequested());

        if (rememberMe) {
            QCOMPARE(second.bloc.state().kind(), AuthState::Kind::Authenticated);
            QCOMPARE(second.bloc.state().user()->email(), DevServerProcess::kDemoEmail);
            QVERIFY(second.bloc.state().user()->emailVerified());
            QCOMPARE(await(second.storage->getAccessToken()), std::optional(accessToken));
            QCOMPARE(second.preferences.getString(SessionPreferences::kLastEmail),
                     std::optional(DevServerProcess::kDemoEmail));
        } else {
            QCOMPARE(second.bloc.state().kind(), AuthState::Kind::Unauthenticated);
            QVERIFY(!await(second.storage->hasSession()));
            QCOMPARE(await(second.storage->getRefreshToken()), std::nullopt);
            QCOMPARE(keyringEntry(SecureStorage::kAccessToken), QString());
            QCOMPARE(second.preferences.getString(SessionPreferences::kLastEmail), std::nullopt);
        }
    }

    void signOutEndsTheSessionAtTheBackend() {
        Run run(dir_->filePath("preferences.json"));
        await(run.bloc.loginRequested(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword, true));
        const std::optional<QString> refreshToken = await(run.storage->getRefreshToken());
        QVERIFY(refreshToken);

        await(run.bloc.logoutRequested());

        QCOMPARE(run.bloc.state().kind(), AuthState::Kind::Unauthenticated);
        QVERIFY(!await(run.storage->hasSession()));
        SignedHttp http(server_);
        QCOMPARE(
            http.post("/auth/refresh", nlohmann::ordered_json{{"refreshToken", refreshToken->toStdString()}})
                .status,
            401);
    }

private:
    DevServerProcess& server_;
    std::unique_ptr<QTemporaryDir> dir_;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DevServerProcess server;
    AppConfig config;
    config.apiBaseUrl = server.baseUrl();
    config.signingSecret = QString::fromLatin1(server.signingKey());
    AppConfig::initialize(config);
    AuthSessionRestoreTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "AuthSessionRestoreTest.moc"
