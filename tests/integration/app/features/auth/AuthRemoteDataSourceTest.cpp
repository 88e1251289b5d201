// The account endpoints through the real ApiClient against a loopback server: what each call puts on the
// wire, what the sign-in answers decode to, which Failure each fault becomes, and the two calls that never
// fail (sign-out and the provider list).
#include "features/auth/infrastructure/AuthRemoteDataSource.h"

#include "AuthBackendAnswers.h"
#include "Await.h"
#include "LoopbackAppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

using Call = std::function<QCoro::Task<>(AuthRemoteDataSource&)>;

// Returns the Failure that ends the call, or nullopt when it succeeds, so either outcome can be
// checked with one QCOMPARE. An exception that is not a Failure passes through and fails the test.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> call) {
    try {
        await(std::move(call));
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure;
    }
}

// Awaits the task and ignores its value; an exception still reaches whoever awaits the result. The
// task is taken by value, so the coroutine keeps it alive while suspended.
template <typename T>
QCoro::Task<> drop(QCoro::Task<T> task) {
    co_await task;
}

// The call with its result dropped, so calls of every kind fit one table.
template <typename T>
Call dropping(std::function<QCoro::Task<T>(AuthRemoteDataSource&)> call) {
    // The returned function holds its own copy of the call, because the test table keeps it after
    // dropping() has returned. T is spelled out at each use, since it cannot be deduced from a
    // lambda.
    return [call](AuthRemoteDataSource& remote) { return drop(call(remote)); };
}

} // namespace

// Table columns pass through Qt's meta-type system, which has to know the types that addColumn()
// and QFETCH name below.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(kestrow::testing::CannedResponse)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(kestrow::SocialProviders)

class AuthRemoteDataSourceTest : public QObject {
    Q_OBJECT
public:
    explicit AuthRemoteDataSourceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        // The same storage goes to the ApiClient and stays here, so tokens a test saves through
        // storage_ are the ones remote_ sends.
        storage_ = std::make_shared<SecureStorage>();
        remote_ = std::make_unique<AuthRemoteDataSource>(std::make_shared<ApiClient>(storage_));
    }

    // Runs before each row as well as each test, so tokens saved by one are not sent by the next.
    void init() { await(storage_->clearAll()); }

    // Each row is a call, the request it has to produce and the answer the server gives to it. The
    // body is compared as text, so the order of its members counts. The answer has to decode too,
    // because an exception would fail the row.
    void callsPutTheirRequestsOnTheWire_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        // Empty: no body at all.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<json>("answer");
        const json user = userObject();
        const json done = {{"message", "OK"}};
        // The address goes out as "identifier" here, while registration sends it as "email".
        QTest::newRow("login") << dropping<SignIn>([](auto& r) { return r.login("ana@example.com", "Pw-1"); })
                               << QByteArray("POST") << QByteArray("/auth/login")
                               << QByteArray(R"({"identifier":"ana@example.com","password":"Pw-1"})")
                               << signInAnswer();
        QTest::newRow("register with names")
            << Call([](auto& r) { return r.registerAccount("ana@example.com", "Ana", "Lima", "Pw-1"); })
            << QByteArray("POST") << QByteArray("/auth/register")
            << QByteArray(
                   R"({"email":"ana@example.com","password":"Pw-1","firstName":"Ana","lastName":"Lima"})")
            << done;
        // A name that is not given is left out of the body, not sent as null.
        QTest::newRow("register without names")
            << Call([](auto& r) {
                   return r.registerAccount("ana@example.com", std::nullopt, std::nullopt, "Pw-1");
               })
            << QByteArray("POST") << QByteArray("/auth/register")
            << QByteArray(R"({"email":"ana@example.com","password":"Pw-1"})") << done;
        // The two names are independent: a missing first name does not drop the last name.
        QTest::newRow("register with a last name only")
            << Call(
                   [](auto& r) { return r.registerAccount("ana@example.com", std::nullopt, "Lima", "Pw-1"); })
            << QByteArray("POST") << QByteArray("/auth/register")
            << QByteArray(R"({"email":"ana@example.com","password":"Pw-1","lastName":"Lima"})") << done;
        QTest::newRow("logout") << Call([](auto& r) { return r.logout("refresh-1"); }) << QByteArray("POST")
                                << QByteArray("/auth/logout") << QByteArray(R"({"refreshToken":"refresh-1"})")
                                << done;
        QTest::newRow("profile") << dropping<UserModel>([](auto& r) { return r.getProfile(); })
                                 << QByteArray("GET") << QByteArray("/users/me") << QByteArray() << user;
        QTest::newRow("profile update")
            << dropping<UserModel>([](auto& r) { return r.updateProfile("Ana", "Lima", "ana_l"); })
            << QByteArray("PATCH") << QByteArray("/users/me")
            << QByteArray(R"({"firstName":"Ana","lastName":"Lima","username":"ana_l"})") << user;
        // Empty text is treated differently by member: an empty last name is sent as "", while an
        // empty username is left out.
        QTest::newRow("profile update without username")
            << dropping<UserModel>([](auto& r) { return r.updateProfile("Ana", "", ""); })
            << QByteArray("PATCH") << QByteArray("/users/me")
            << QByteArray(R"({"firstName":"Ana","lastName":""})") << user;
        QTest::newRow("forgot password")
            << Call([](auto& r) { return r.forgotPassword("ana@example.com"); }) << QByteArray("POST")
            << QByteArray("/auth/forgot-password") << QByteArray(R"({"email":"ana@example.com"})") << done;
        QTest::newRow("verify reset code")
            << Call([](auto& r) { return r.verifyResetCode("ana@example.com", "123456"); })
            << QByteArray("POST") << QByteArray("/auth/verify-reset-code")
            << QByteArray(R"({"email":"ana@example.com","code":"123456"})") << done;
        QTest::newRow("reset password")
            << Call([](auto& r) { return r.resetPassword("ana@example.com", "123456", "Pw-2"); })
            << QByteArray("POST") << QByteArray("/auth/reset-password")
            << QByteArray(R"({"email":"ana@example.com","code":"123456","password":"Pw-2"})") << done;
        QTest::newRow("set password")
            << Call([](auto& r) { return r.setPassword("Pw-3"); }) << QByteArray("POST")
            << QByteArray("/auth/set-password") << QByteArray(R"({"password":"Pw-3"})") << done;
        QTest::newRow("verify e-mail")
            << Call([](auto& r) { return r.verifyEmail("ana@example.com", "654321"); }) << QByteArray("POST")
            << QByteArray("/auth/verify-email")
            << QByteArray(R"({"email":"ana@example.com","code":"654321"})") << done;
        QTest::newRow("resend verification to an address")
            << Call([](auto& r) { return r.resendVerification("ana@example.com"); }) << QByteArray("POST")
            << QByteArray("/auth/resend-verification") << QByteArray(R"({"email":"ana@example.com"})")
            << done;
        // Without an address no body is sent; the bearer token, checked for each row, is what
        // tells the server who is asking.
        QTest::newRow("resend verification to the signed-in user")
            << Call([](auto& r) { return r.resendVerification(); }) << QByteArray("POST")
            << QByteArray("/auth/resend-verification") << QByteArray() << done;
        // The provider's name becomes the last segment of the path, and the identity token is the
        // only member of the body.
        QTest::newRow("google sign-in")
            << dropping<OAuthSignIn>([](auto& r) { return r.oauthLogin("id-1", "google"); })
            << QByteArray("POST") << QByteArray("/auth/oauth/google") << QByteArray(R"({"idToken":"id-1"})")
            << signInAnswer();
        QTest::newRow("apple sign-in")
            << dropping<OAuthSignIn>([](auto& r) { return r.oauthLogin("id-2", "apple"); })
            << QByteArray("POST") << QByteArray("/auth/oauth/apple") << QByteArray(R"({"idToken":"id-2"})")
            << signInAnswer();
        QTest::newRow("providers") << dropping<SocialProviders>([](auto& r) { return r.providers(); })
                                   << QByteArray("GET") << QByteArray("/auth/providers") << QByteArray()
                                   << json{{"google", true}, {"apple", false}};
    }
    void callsPutTheirRequestsOnTheWire() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(json, answer);
        // Every call goes through the main client: signed, and with the stored token.
        await(storage_->saveTokens("stored-access", "stored-refresh"));
        // Qualified because the variable answer, declared by QFETCH, hides the function of that
        // name.
        server_.route(method, "/api/v1" + path, testing::answer(answer));
        // The server keeps its record across rows, so a row looks only at the requests that arrive
        // after this count.
        const qsizetype before = server_.requests().size();

        await(call(*remote_));

        const QList<RecordedRequest> sent = requestsAfter(server_, before);
        // Exactly one: the call is neither preceded by a token refresh nor followed by a second
        // try.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, method);
        QCOMPARE(sent[0].path, "/api/v1" + path);
        QCOMPARE(sent[0].body, body);
        QVERIFY(sent[0].hasHeader("X-API-Signature"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer stored-access"));
    }

    // Only a JSON true asks for a password setup; false, null and an absent member all decode as
    // false.
    void signInAnswersDecode_data() {
        // The member as JSON text; empty: absent.
        QTest::addColumn<QByteArray>("requiresPasswordSetup");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void signInAnswersDecode() {
        QFETCH(QByteArray, requiresPasswordSetup);
        QFETCH(bool, expected);
        // These values differ from the defaults of signInAnswer(), so the comparisons below show
        // that they were read from this answer.
        json social = signInAnswer(userObject("u-7", "bo@example.com"), "access-7", "refresh-7");
        // Empty text leaves the member out. Other text is parsed, so "null" becomes a JSON null
        // and not a string.
        if (!requiresPasswordSetup.isEmpty())
            social["requiresPasswordSetup"] = json::parse(requiresPasswordSetup.toStdString());
        server_.route("POST", "/api/v1/auth/oauth/google", answer(social));
        server_.route("POST", "/api/v1/auth/login", answer(social));

        const OAuthSignIn oauth = await(remote_->oauthLogin("id-1", "google"));
        QCOMPARE(oauth.requiresPasswordSetup, expected);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(oauth.signIn.tokens, (AuthTokens{"access-7", "refresh-7"}));
        QCOMPARE(oauth.signIn.user.id(), QString("u-7"));
        QCOMPARE(oauth.signIn.user.email(), QString("bo@example.com"));

        // The password sign-in gets the same answer; it has no flag to return but must give the
        // same tokens and user.
        const SignIn password = await(remote_->login("bo@example.com", "Pw-1"));
        QCOMPARE(password.tokens, (AuthTokens{"access-7", "refresh-7"}));
        QCOMPARE(password.user, oauth.signIn.user);
    }

    // Rows pair an answer with the Failure that both sign-in calls have to give for it. An answer
    // that cannot be decoded is an UnknownFailure even though its status is 200, as when
    // "createdAt" is missing from the user.
    void faultsBecomeFailures_data() {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<Failure>("expected");
        // Each of these three answers lacks a single member, so a row that goes wrong points to
        // that member.
        json noCreatedAt = signInAnswer();
        noCreatedAt["user"].erase("createdAt");
        json noUser = signInAnswer();
        noUser.erase("user");
        json noRefresh = signInAnswer();
        noRefresh.erase("refreshToken");
        QTest::newRow("wrong password") << answer({{"error", "Invalid email or password"}}, 401)
                                        << Failure(AuthFailure("Invalid email or password"));
        QTest::newRow("user without createdAt") << answer(noCreatedAt) << Failure(UnknownFailure());
        QTest::newRow("no user") << answer(noUser) << Failure(UnknownFailure());
        QTest::newRow("no refresh token") << answer(noRefresh) << Failure(UnknownFailure());
        QTest::newRow("not JSON") << CannedResponse{200, "<html></html>", "text/html"}
                                  << Failure(UnknownFailure());
        // For a 429 the server's "Slow down" gives way to a fixed text, while the 503 below keeps
        // the server's message.
        QTest::newRow("throttled") << answer({{"message", "Slow down"}}, 429)
                                   << Failure(ServerFailure(
                                          "Too many requests. Please wait a moment and try again."));
        // A message nested inside "error" is found too, and its first letter is raised: "email is
        // required" becomes "Email is required".
        QTest::newRow("bad request") << answer({{"error", {{"message", {"email is required"}}}}}, 400)
                                     << Failure(ValidationFailure("Email is required"));
        QTest::newRow("backend down")
            << answer({{"message", "Maintenance"}}, 503) << Failure(ServerFailure("Maintenance"));
    }
    void faultsBecomeFailures() {
        QFETCH(CannedResponse, response);
        QFETCH(Failure, expected);
        // Both routes give the same answer, so password and social sign-in are held to the same
        // mapping.
        server_.route("POST", "/api/v1/auth/login", response);
        server_.route("POST", "/api/v1/auth/oauth/apple", response);
        QCOMPARE(failureOf(remote_->login("ana@example.com", "Pw-1")), expected);
        QCOMPARE(failureOf(remote_->oauthLogin("id-1", "apple")), expected);
    }

    // Only a social sign-in reads "requiresPasswordSetup"; there it must be a Boolean.
    void passwordSetupFlagOfTheWrongType() {
        json answerBody = signInAnswer();
        // Text in place of a Boolean spoils the whole social sign-in, although the tokens and the
        // user are complete. The password sign-in succeeds with the same answer.
        answerBody["requiresPasswordSetup"] = "yes";
        server_.route("POST", "/api/v1/auth/oauth/google", answer(answerBody));
        server_.route("POST", "/api/v1/auth/login", answer(answerBody));
        QCOMPARE(failureOf(remote_->oauthLogin("id-1", "google")), Failure(UnknownFailure()));
        QCOMPARE(failureOf(remote_->login("ana@example.com", "Pw-1")), std::nullopt);
    }

    void accountFaultsBecomeFailures() {
        server_.route("POST", "/api/v1/auth/register",
                      answer({{"message", "An account with this email already exists"}}, 409));
        QCOMPARE(failureOf(remote_->registerAccount("ana@example.com", std::nullopt, std::nullopt, "Pw-1")),
                 Failure(ServerFailure("An account with this email already exists")));
        server_.route("GET", "/api/v1/users/me", answer({{"message", "Gone"}}, 404));
        QCOMPARE(failureOf(remote_->getProfile()), Failure(NotFoundFailure()));
        // Routing the same method and path again replaces the 404 above. The status is now 200,
        // but an array cannot be decoded as a user.
        server_.route("GET", "/api/v1/users/me", answer(json::array()));
        QCOMPARE(failureOf(remote_->getProfile()), Failure(UnknownFailure()));
        server_.route("POST", "/api/v1/auth/verify-email",
                      answer({{"error", "Invalid or expired code"}}, 400));
        QCOMPARE(failureOf(remote_->verifyEmail("ana@example.com", "000000")),
                 Failure(ValidationFailure("Invalid or expired code")));
    }

    void providersNeverFail_data() {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<SocialProviders>("expected");
        // What the call has to return when the list cannot be read, and also for an empty object.
        const SocialProviders none;
        QTest::newRow("both, with client")
            << answer({{"google", true}, {"apple", true}, {"googleServerClientId", "client-1"}})
            << SocialProviders{true, true, "client-1"};
        // A null flag counts as false and a null client identifier as absent; the other provider
        // keeps its value.
        QTest::newRow("nulls") << answer({{"google", nullptr},
                                          {"apple", true},
                                          {"googleServerClientId", nullptr}})
                               << SocialProviders{false, true, std::nullopt};
        QTest::newRow("empty object") << answer(json::object()) << none;
        QTest::newRow("not found") << answer({{"error", "not found"}}, 404) << none;
        QTest::newRow("server error") << answer(json::object(), 500) << none;
        // One flag of the wrong type discards the whole answer: the result is none although
        // "apple" is a proper true.
        QTest::newRow("a flag as text") << answer({{"google", "true"}, {"apple", true}}) << none;
        QTest::newRow("not an object") << answer(json::array({true, true})) << none;
    }
    void providersNeverFail() {
        QFETCH(CannedResponse, response);
        QFETCH(SocialProviders, expected);
        server_.route("GET", "/api/v1/auth/providers", response);
        QCOMPARE(await(remote_->providers()), expected);
    }

    void logoutSwallowsEveryError_data() {
        QTest::addColumn<CannedResponse>("response");
        QTest::newRow("unknown refresh token") << answer({{"error", "Invalid refresh token"}}, 401);
        QTest::newRow("server error") << answer(json::object(), 500);
        QTest::newRow("not found") << answer(json::object(), 404);
    }
    void logoutSwallowsEveryError() {
        QFETCH(CannedResponse, response);
        server_.route("POST", "/api/v1/auth/logout", response);
        // Counted before and after because the server lives through all rows. One more request
        // shows that the silence does not come from skipping the call, and that a 401 is not tried
        // again.
        const int before = server_.count("POST", "/api/v1/auth/logout");
        QCOMPARE(failureOf(remote_->logout("refresh-1")), std::nullopt);
        QCOMPARE(server_.count("POST", "/api/v1/auth/logout"), before + 1);
    }

private:
    TestHttpServer& server_;
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<AuthRemoteDataSource> remote_;
};

// The configuration takes the address of a running server and is set before initTestCase() builds
// the ApiClient. Locals are destroyed in reverse order, so the test object goes before the server
// it refers to.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    AuthRemoteDataSourceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "AuthRemoteDataSourceTest.moc"
