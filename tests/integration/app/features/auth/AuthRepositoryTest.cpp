// The account repository over the real keychain, a real preference file and a loopback backend: what a
// sign-in stores (and, when it fails, does not), the "remember me" rule at start-up, sign-out, the calls
// that only pass through, and — with the backend gone — the operations that never fail.
#include "AuthBackendAnswers.h"
#include "Await.h"
#include "EitherValues.h"
#include "LoopbackAppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/domain/SessionPreferences.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Runs one repository against a loopback server: a test registers a canned answer with route(),
// calls the repository, waits with await(), and compares the returned side, the keychain, the
// preferences and sometimes the recorded requests. The server, keychain client and remote data
// source live across the tests, while init() empties the keychain and builds a new preference file
// and repository. Routes and recorded requests carry over between tests, so request checks measure
// from a count taken beforehand. Slot order matters, because the last test destroys the server
// that the earlier ones use.
const QString kRememberMe = SessionPreferences::kRememberMe;
const QString kLastEmail = SessionPreferences::kLastEmail;

} // namespace

// QFETCH and addColumn carry values inside QVariant, which needs these two types registered. The
// macro has to stand at global scope and come before the first data table that uses the type.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(kestrow::testing::CannedResponse)

class AuthRepositoryTest : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the server, so that the last test can shut it down by resetting the
    // pointer while the test object lives on.
    explicit AuthRepositoryTest(std::unique_ptr<TestHttpServer> server)
        : server_(std::move(server)) {}

private slots:
    // Runs once, before the first test. The ApiClient gets the same storage_ that the tests write
    // to and that each repository receives, which is why a token saved by a test turns up in the
    // Authorization header checked by passThroughCalls.
    void initTestCase() {
        storage_ = std::make_shared<SecureStorage>();
        remote_ = std::make_shared<AuthRemoteDataSource>(std::make_shared<ApiClient>(storage_));
    }

    // Runs before each test and again for each data row. The keychain outlives the test objects,
    // so it has to be emptied here or one row would see the session of the row before. The
    // directory comes first because the store's path is taken from it, and replacing dir_ deletes
    // the previous directory with its file.
    void init() {
        await(storage_->clearAll());
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_unique<AuthRepositoryImpl>(remote_, storage_, *preferences_);
    }

    // Both rows sign in successfully and store the same session; they differ in what the
    // preference file must say afterwards.
    void signInStoresTheSession_data() {
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    void signInStoresTheSession() {
        QFETCH(bool, rememberMe);
        // An earlier address is put in place so that the "not remembered" row proves a removal.
        // Without it the final nullopt would also hold if the sign-in had never touched the key.
        QVERIFY(preferences_->setString(kLastEmail, "earlier@example.com"));
        server_->route("POST", "/api/v1/auth/login", answer(signInAnswer()));

        const SignIn signIn = rightOf(await(repository_->login("ana@example.com", "Pw-1", rememberMe)));

        QCOMPARE(signIn.tokens, (AuthTokens{"access-1", "refresh-1"}));
        QCOMPARE(signIn.user.id(), QString("u-1"));
        QCOMPARE(await(storage_->getAccessToken()), std::optional<QString>("access-1"));
        QCOMPARE(await(storage_->getRefreshToken()), std::optional<QString>("refresh-1"));
        QCOMPARE(await(storage_->getUserEmail()), std::optional<QString>("ana@example.com"));
        // Read back from the file, as the next start will.
        const PreferenceStore reread(preferences_->filePath());
        QCOMPARE(reread.getBool(kRememberMe), std::optional(rememberMe));
        QCOMPARE(reread.getString(kLastEmail),
                 rememberMe ? std::optional<QString>("ana@example.com") : std::nullopt);
    }

    // The caller passes no "remember me" choice here, so the repository has to write one itself.
    void socialSignInIsAlwaysRemembered() {
        // Starts from the opposite value: reading true at the end then shows that the sign-in
        // wrote it.
        QVERIFY(preferences_->setBool(kRememberMe, false));
        // The user and tokens differ from those the other tests get, so the checks below cannot be
        // met by values left from another sign-in.
        json answerBody = signInAnswer(userObject("u-9", "bo@example.com"), "access-9", "refresh-9");
        answerBody["requiresPasswordSetup"] = true;
        server_->route("POST", "/api/v1/auth/oauth/apple", answer(answerBody));

        const SocialSignIn signIn = rightOf(await(repository_->oauthLogin("id-token", "apple")));

        QVERIFY(signIn.requiresPasswordSetup);
        QCOMPARE(signIn.user.email(), QString("bo@example.com"));
        QCOMPARE(await(storage_->getAccessToken()), std::optional<QString>("access-9"));
        // The address can come only from the backend's answer, since oauthLogin is given just a
        // token and a provider name.
        QCOMPARE(await(storage_->getUserEmail()), std::optional<QString>("bo@example.com"));
        QCOMPARE(preferences_->getBool(kRememberMe), std::optional(true));
        QCOMPARE(preferences_->getString(kLastEmail), std::optional<QString>("bo@example.com"));
    }

    // The tokens of a sign-in whose user cannot be read are never stored.
    void failedSignInStoresNothing_data() {
        QTest::addColumn<bool>("social");
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<Failure>("expected");
        // Each broken answer starts as a complete one and has a single member of the user spoiled.
        // The tokens in it stay readable, so a repository that saved them before reading the user
        // would be caught by the keychain checks.
        json noCreatedAt = signInAnswer();
        noCreatedAt["user"].erase("createdAt");
        // A member of the wrong type is an error and does not fall back to a default. An absent
        // emailVerified, by contrast, is accepted as false in sparseUserTakesTheDefaults.
        json badVerified = signInAnswer();
        badVerified["user"]["emailVerified"] = "yes";
        QTest::newRow("user without createdAt") << false << answer(noCreatedAt) << Failure(UnknownFailure());
        QTest::newRow("user with a bad member") << false << answer(badVerified) << Failure(UnknownFailure());
        // The backend's own sentence has to survive as the failure's text, and the 401 decides its
        // kind.
        QTest::newRow("wrong password") << false << answer({{"message", "Invalid email or password"}}, 401)
                                        << Failure(AuthFailure("Invalid email or password"));
        QTest::newRow("social, user without createdAt")
            << true << answer(noCreatedAt) << Failure(UnknownFailure());
        // Here the text arrives under "error" instead of "message" and must still be picked up; a
        // 503 gives a ServerFailure.
        QTest::newRow("social, unavailable")
            << true << answer({{"error", "Social sign-in is not available"}}, 503)
            << Failure(ServerFailure("Social sign-in is not available"));
    }
    void failedSignInStoresNothing() {
        QFETCH(bool, social);
        QFETCH(CannedResponse, response);
        QFETCH(Failure, expected);
        // Both values differ from what a successful sign-in would write, which is true and the new
        // address, so a write made before the failure would show up at the end.
        QVERIFY(preferences_->setBool(kRememberMe, false));
        QVERIFY(preferences_->setString(kLastEmail, "earlier@example.com"));
        // Both routes get the row's answer, and the social flag decides which of them is called.
        server_->route("POST", "/api/v1/auth/login", response);
        server_->route("POST", "/api/v1/auth/oauth/google", response);

        // leftOf gives an empty optional when the call succeeded, so an unexpected success fails
        // the comparison below instead of passing unnoticed.
        const std::optional<Failure> failure =
            social ? leftOf(await(repository_->oauthLogin("id-token", "google")))
                   : leftOf(await(repository_->login("ana@example.com", "Pw-1", true)));

        QCOMPARE(failure, expected);
        QCOMPARE(await(storage_->getAccessToken()), std::nullopt);
        QCOMPARE(await(storage_->getRefreshToken()), std::nullopt);
        QCOMPARE(await(storage_->getUserEmail()), std::nullopt);
        QCOMPARE(preferences_->getBool(kRememberMe), std::optional(false));
        QCOMPARE(preferences_->getString(kLastEmail), std::optional<QString>("earlier@example.com"));
    }

    // A preference file that takes no more writes decides by what the next start will read in it: the
    // session is stored when that start will honour the choice, and lasts only for this run, said so, when
    // that start will end it; a choice not to be remembered that it would not know stops the sign-in before
    // anything reaches the keychain.
    void unwritablePreferencesDecideWhatTheSessionBecomes_data() {
        // "stored" is the choice already in the file and "rememberMe" the one asked for now. The
        // sign-in goes through without remark when the two agree; the mixed rows carry the text
        // that must be returned.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("rememberMe");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("failure");
        // The %1 stands for the temporary directory. The table is filled before init() creates
        // that directory for the row, so the test puts the path in later with arg().
        const QString file = "%1/kestrow-vpn/preferences.json";
        QTest::newRow("remember, file says remember") << true << true << QString() << QString();
        QTest::newRow("forget, file says forget") << false << false << QString() << QString();
        QTest::newRow("remember, file says forget")
            << false << true
            << "Signed in for this run only: your choice to stay signed in could not be saved to " + file +
                   "."
            << QString();
        QTest::newRow("forget, file says remember")
            << true << false << QString()
            << "Not signed in: your choice not to stay signed in could not be saved to " + file +
                   ", so the next start would sign you in again. Tick \"Remember me\" or make the file "
                   "writable, then try again.";
    }
    // Writes the stored choice while the file can still be written, then blocks the path, and only
    // then signs in. The order matters: the store has to hold a known value before its writes
    // begin to fail.
    void unwritablePreferencesDecideWhatTheSessionBecomes() {
        QFETCH(bool, stored);
        QFETCH(bool, rememberMe);
        QFETCH(QString, notice);
        QFETCH(QString, failure);
        const QString folder = dir_->filePath("kestrow-vpn");
        PreferenceStore blocked(folder + "/preferences.json");
        QVERIFY(blocked.setBool(kRememberMe, stored));
        // A file where the folder was: the preference file can never be written again.
        QVERIFY(QDir(folder).removeRecursively());
        QFile plain(folder);
        // Opening for writing creates an empty plain file under the folder's name. No path can
        // exist below a plain file, so writes fail even for a user such as root, whom permission
        // bits would not stop.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A repository of its own over the blocked store, sharing the keychain and backend client
        // with the rest of the class, so the keychain checks below see what it saved.
        AuthRepositoryImpl repository(remote_, storage_, blocked);
        server_->route("POST", "/api/v1/auth/login", answer(signInAnswer()));

        const Either<Failure, SignIn> signedIn =
            await(repository.login("ana@example.com", "Pw-1", rememberMe));

        // An empty failure text marks the rows that must sign in. The notice is compared in those
        // rows too, so the two where file and choice agree must come back without one.
        if (failure.isEmpty())
            QCOMPARE(rightOf(signedIn).notice, notice.arg(dir_->path()));
        else
            QCOMPARE(leftOf(signedIn), Failure(CacheFailure(failure.arg(dir_->path()))));
        // The session must be in the keychain exactly when the sign-in succeeded, which includes
        // the row where it lasts for this run only.
        QCOMPARE(await(storage_->hasSession()), failure.isEmpty());
        // A failed write must not leave the new value in memory either. In the "remember, file
        // says forget" row true was asked for, yet the store still answers false.
        QCOMPARE(blocked.getBool(kRememberMe), std::optional(stored));
    }

    void sparseUserTakesTheDefaults() {
        json sparse = userObject();
        // createdAt is left in place, because an answer without it is refused, as
        // failedSignInStoresNothing shows. The members removed here may be missing.
        for (const char* key : {"role", "status", "emailVerified", "username", "firstName", "lastName"})
            sparse.erase(key);
        server_->route("GET", "/api/v1/users/me", answer(sparse));

        const User user = rightOf(await(repository_->getCurrentUser()));

        QCOMPARE(user.role(), QString("user"));
        QCOMPARE(user.status(), QString("active"));
        QVERIFY(!user.emailVerified());
    }

    void registrationSendsOnlyWhatIsGivenAndSignsNobodyIn() {
        server_->route("POST", "/api/v1/auth/register", answer({{"message", "Account created"}}, 201));
        // The server's record still holds the requests of earlier tests, so only those after this
        // point belong to the registration.
        const qsizetype before = server_->requests().size();

        QVERIFY(!leftOf(
            await(repository_->registerAccount("ana@example.com", std::nullopt, std::nullopt, "Pw-1"))));

        const QList<RecordedRequest> sent = requestsAfter(*server_, before);
        QCOMPARE(sent.size(), 1);
        // The whole body is compared byte for byte. Names that were not given must be left out
        // instead of being sent as null, and the order of the members counts.
        QCOMPARE(sent[0].body, QByteArray(R"({"email":"ana@example.com","password":"Pw-1"})"));
        QVERIFY(!await(storage_->hasSession()));
        QVERIFY(!preferences_->contains(kRememberMe));
    }

    // A 404 counts as "no providers" and not as a failure. The second answer, registered on the
    // same path, leaves out "apple", which then reads as false while the other two values come
    // through.
    void providersOn404AreNone() {
        server_->route("GET", "/api/v1/auth/providers", answer({{"error", "not found"}}, 404));
        QCOMPARE(await(repository_->socialProviders()), SocialProviders());
        server_->route("GET", "/api/v1/auth/providers",
                       answer({{"google", true}, {"googleServerClientId", "c-1"}}));
        QCOMPARE(await(repository_->socialProviders()), (SocialProviders{true, false, "c-1"}));
    }

    void restoreSession_data() {
        // "none": nothing stored.
        QTest::addColumn<QString>("storedToken");
        // "true", "false", "absent", or "text" for a value of the wrong type.
        QTest::addColumn<QString>("rememberMe");
        QTest::addColumn<CannedResponse>("profile");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("tokensKept");
        // The number of profile calls tells a decision made from local data (0) from one that
        // asked the backend (1). Several rows end without a user, and this column keeps their
        // causes apart.
        QTest::addColumn<int>("profileRequests");
        // The start-up's restore, or a later check in the same run.
        QTest::addColumn<bool>("atStartup");
        const CannedResponse ok = answer(userObject());
        const CannedResponse expired = answer({{"message", "Token expired"}}, 401);
        const CannedResponse down = answer({{"message", "Maintenance"}}, 503);
        QTest::newRow("no session") << "none"
                                    << "true" << ok << false << false << 0 << true;
        QTest::newRow("empty token") << ""
                                     << "true" << ok << false << true << 0 << true;
        QTest::newRow("remembered") << "access-1"
                                    << "true" << ok << true << true << 1 << true;
        QTest::newRow("never asked") << "access-1"
                                     << "absent" << ok << true << true << 1 << true;
        // The key holds the text "false", not a boolean. It counts as no choice at all, so the
        // session is restored just as in the "never asked" row.
        QTest::newRow("unreadable preference") << "access-1"
                                               << "text" << ok << true << true << 1 << true;
        // A refused profile leaves the user signed out but the tokens in place. Only the "not
        // remembered" rule at start-up removes them.
        QTest::newRow("remembered, rejected") << "access-1"
                                              << "true" << expired << false << true << 1 << true;
        QTest::newRow("remembered, backend down") << "access-1"
                                                  << "true" << down << false << true << 1 << true;
        // Signed out at the next start although the tokens are still good.
        QTest::newRow("not remembered") << "access-1"
                                        << "false" << ok << false << false << 0 << true;
        // The rule is for the next start: within the run that signed in, the session holds.
        QTest::newRow("not remembered, later in the run") << "access-1"
                                                          << "false" << ok << true << true << 1 << false;
        QTest::newRow("no session, later in the run") << "none"
                                                      << "false" << ok << false << false << 0 << false;
        QTest::newRow("rejected, later in the run") << "access-1"
                                                    << "true" << expired << false << true << 1 << false;
    }
    void restoreSession() {
        QFETCH(QString, storedToken);
        QFETCH(QString, rememberMe);
        QFETCH(CannedResponse, profile);
        QFETCH(bool, restored);
        QFETCH(bool, tokensKept);
        QFETCH(int, profileRequests);
        QFETCH(bool, atStartup);
        // The word "none" skips both saves, so the keychain stays as init() emptied it.
        if (storedToken != "none") {
            await(storage_->saveTokens(storedToken, "refresh-1"));
            await(storage_->saveUserSession("ana@example.com"));
        }
        if (rememberMe == "true" || rememberMe == "false")
            QVERIFY(preferences_->setBool(kRememberMe, rememberMe == "true"));
        else if (rememberMe == "text")
            QVERIFY(preferences_->setString(kRememberMe, "false"));
        QVERIFY(preferences_->setString(kLastEmail, "ana@example.com"));
        server_->route("GET", "/api/v1/users/me", profile);
        // Counts calls to the profile path alone, so other requests made during the restore do not
        // enter the figure.
        const int before = server_->count("GET", "/api/v1/users/me");

        // Both calls read the same keychain but treat a stored "false" differently:
        // restoreSession() drops the session without asking the backend, while storedSession()
        // ignores the choice and loads the profile.
        const FoundSession found =
            await(atStartup ? repository_->restoreSession() : repository_->storedSession());

        QCOMPARE(found.user.has_value(), restored);
        if (restored)
            QCOMPARE(found.user->email(), QString("ana@example.com"));
        QCOMPARE(found.notice, QString());
        QCOMPARE(server_->count("GET", "/api/v1/users/me") - before, profileRequests);
        QCOMPARE(await(storage_->getAccessToken()).has_value(), tokensKept);
        QCOMPARE(await(storage_->getRefreshToken()).has_value(), tokensKept);
        // The preferences are the user's choice; restoring never changes them.
        QCOMPARE(preferences_->getString(kLastEmail), std::optional<QString>("ana@example.com"));
    }

    // The three answers lead to the same checks: whatever the backend says, the local session is
    // gone and no failure is reported.
    void signOutTellsTheBackendAndClearsTheKeychain_data() {
        QTest::addColumn<CannedResponse>("response");
        QTest::newRow("confirmed") << answer({{"message", "Signed out"}});
        QTest::newRow("refused") << answer({{"message", "Invalid refresh token"}}, 401);
        QTest::newRow("backend down") << answer(json::object(), 500);
    }
    void signOutTellsTheBackendAndClearsTheKeychain() {
        QFETCH(CannedResponse, response);
        await(storage_->saveTokens("access-1", "refresh-1"));
        await(storage_->saveUserSession("ana@example.com"));
        QVERIFY(preferences_->setBool(kRememberMe, true));
        server_->route("POST", "/api/v1/auth/logout", response);
        const qsizetype before = server_->requests().size();

        QVERIFY(!leftOf(await(repository_->logout())));

        const QList<RecordedRequest> sent = requestsAfter(*server_, before);
        // Keeps sent[0] from being read out of an empty list. Only the first request is examined,
        // so further ones are allowed.
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent[0].path, QByteArray("/api/v1/auth/logout"));
        // The refresh token travels in the body, so it has to be read from the keychain before the
        // keychain is cleared.
        QCOMPARE(sent[0].body, QByteArray(R"({"refreshToken":"refresh-1"})"));
        QVERIFY(!await(storage_->hasSession()));
        QCOMPARE(await(storage_->getRefreshToken()), std::nullopt);
        QCOMPARE(await(storage_->getUserEmail()), std::nullopt);
        // Signing out ends the session but leaves the user's "remember me" choice as it was.
        QCOMPARE(preferences_->getBool(kRememberMe), std::optional(true));
    }

    // init() has just emptied the keychain, so there is no refresh token to send. Signing out must
    // still succeed, without a request.
    void signOutWithoutSessionAsksNobody() {
        const int before = server_->count("POST", "/api/v1/auth/logout");
        QVERIFY(!leftOf(await(repository_->logout())));
        QCOMPARE(server_->count("POST", "/api/v1/auth/logout"), before);
    }

    void passThroughCalls() {
        await(storage_->saveTokens("access-1", "refresh-1"));
        server_->route("POST", "/api/v1/auth/resend-verification", answer({{"message", "Sent"}}));
        server_->route("POST", "/api/v1/auth/set-password", answer({{"message", "Too weak"}}, 400));
        const qsizetype before = server_->requests().size();

        QVERIFY(!leftOf(await(repository_->resendVerification())));
        // A 400 becomes a ValidationFailure that carries the backend's sentence.
        QCOMPARE(leftOf(await(repository_->setPassword("weak"))), Failure(ValidationFailure("Too weak")));

        const QList<RecordedRequest> sent = requestsAfter(*server_, before);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].body, QByteArray());
        // The token comes from the keychain entry saved at the top of this test; the repository
        // call itself is given none.
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(sent[1].body, QByteArray(R"({"password":"weak"})"));
    }

    // Runs last: it stops the server.
    void withoutTheBackendNothingFailsThatMustNot() {
        // Qt Test runs the slots in the order of their declaration, so a test that needs the
        // server has to be declared above this one. From here on connections to it fail.
        server_.reset();

        QCOMPARE(leftOf(await(repository_->login("ana@example.com", "Pw-1", true))),
                 Failure(NetworkFailure()));
        QVERIFY(!await(storage_->hasSession()));
        QVERIFY(!preferences_->contains(kRememberMe));

        // Saved directly, since signing in is no longer possible. The restore then finds no user,
        // yet keeps the token, so a later start can try again.
        await(storage_->saveTokens("access-1", "refresh-1"));
        QCOMPARE(await(repository_->restoreSession()).user, std::nullopt);
        QCOMPARE(await(storage_->getAccessToken()), std::optional<QString>("access-1"));

        QCOMPARE(await(repository_->socialProviders()), SocialProviders());

        // Signing out works offline too: the keychain is cleared although the backend could not be
        // told.
        QVERIFY(!leftOf(await(repository_->logout())));
        QVERIFY(!await(storage_->hasSession()));
    }

private:
    std::unique_ptr<TestHttpServer> server_;
    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<AuthRemoteDataSource> remote_;
    // Members are destroyed in reverse order, so the repository and the store go before the
    // directory that holds their file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<AuthRepositoryImpl> repository_;
};

// The application object comes first because the server and the awaited calls need its event loop.
// The configuration has to be set before the server is moved into the test, as the local pointer
// is empty afterwards.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    auto server = std::make_unique<TestHttpServer>();
    initializeAppConfigFor(*server);
    AuthRepositoryTest test(std::move(server));
    return QTest::qExec(&test, argc, argv);
}

#include "AuthRepositoryTest.moc"
