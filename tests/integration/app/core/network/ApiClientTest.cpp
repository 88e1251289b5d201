// The backend client as features use it, against a loopback server and the real keychain: client
// headers, request signatures checked by an independent HMAC, bearer tokens, single-flight renewal,
// the replay after a 401 — and no secret in any log line.
#include "core/network/ApiClient.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "RequestFailure.h"
#include "TestHttpServer.h"
#include "core/config/AppConfig.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QMutex>
#include <QTest>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <qt6keychain/keychain.h>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Kept in one place because it is sent in a login request and later searched for in the log.
const QString kPassword = QStringLiteral("Sup3r-secret-pw!");

QStringList capturedLog;
// Qt calls the message handler on the thread that logs, so the list may be touched from more than
// one.
QMutex capturedLogMutex;
QtMessageHandler previousHandler = nullptr;

// The inner block ends the lock before the message is passed on. If the previous handler were to
// log something itself, capture would run again and wait for a mutex its own thread holds.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&capturedLogMutex);
        capturedLog << message;
    }
    previousHandler(type, context, message);
}

QByteArray hex(const unsigned char* bytes, unsigned length) {
    return QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex();
}

// The signature as the backend computes it, with OpenSSL rather than the client's own code.
QByteArray referenceSignature(const RecordedRequest& request) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // The body is hashed even when it is empty, as in a GET, so the last line of the signed text
    // is always there.
    EVP_Digest(request.body.constData(), size_t(request.body.size()), digest, &length, EVP_sha256(), nullptr);
    // Four lines are signed: timestamp, method, path and body hash in lower-case hex. For a
    // request to /users/me?include=devices the third is /api/v1/users/me, so the query is not
    // covered.
    const QByteArray signedText = request.header("X-Request-Timestamp") + "\n" + request.method + "\n" +
                                  request.path + "\n" + hex(digest, length);
    const QByteArray key = kTestSigningSecret.toUtf8();
    // digest is used again for the result. That works because signedText already holds the body
    // hash as text.
    HMAC(EVP_sha256(), key.constData(), key.size(),
         reinterpret_cast<const unsigned char*>(signedText.constData()), size_t(signedText.size()), digest,
         &length);
    return hex(digest, length);
}

// Three parts joined by dots, of which only the middle one varies. It is base64url without
// padding, as the JWT format asks. The first part is the same in all these tokens, so the last
// slot can find any of them in the log by it.
QString jwt(qint64 expiresAt, const QString& subject) {
    const QByteArray payload = json{{"sub", subject.toStdString()}, {"exp", expiresAt}}.dump().c_str();
    return "eyJhbGciOiJIUzI1NiJ9." +
           QString::fromLatin1(
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           ".c2ln";
}

// Ten seconds ahead is still valid, but close enough to the end that the client renews the token
// before it sends the request.
QString expiringToken(const QString& subject) {
    return jwt(QDateTime::currentSecsSinceEpoch() + 10, subject);
}
// An hour ahead, so the client sends this token as it is, and a renewal can only follow from a
// 401.
QString freshToken(const QString& subject) {
    return jwt(QDateTime::currentSecsSinceEpoch() + 3600, subject);
}

CannedResponse jsonAnswer(const json& body, int status = 200, int delayMs = 0) {
    return CannedResponse{status, QByteArray::fromStdString(body.dump()), "application/json", delayMs};
}

// Leaves the access token alone, which the client's own storage interface cannot do.
void forgetRefreshToken() {
    QKeychain::DeletePasswordJob job(SecureStorage::kServiceName);
    // The job lives on the stack. With auto-deletion it would also delete itself once finished.
    job.setAutoDelete(false);
    job.setKey(SecureStorage::kRefreshToken);
    QEventLoop loop;
    // Connected before start, so the signal can't be missed and leave the loop running for good.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    QCOMPARE(job.error(), QKeychain::NoError);
}

// A QCoro task runs as soon as it is called, up to its first suspension, so the first loop puts
// all the requests in flight before the second waits for one. The client and path are held by
// reference and must outlive the task, which holds when it is awaited in the same expression.
QCoro::Task<QList<HttpResponse>> getTogether(HttpClient& client, const QString& path, int count) {
    std::vector<QCoro::Task<HttpResponse>> started;
    for (int i = 0; i < count; ++i)
        started.push_back(client.get(path));
    QList<HttpResponse> responses;
    for (auto& request : started)
        responses << co_await request;
    co_return responses;
}

} // namespace

// Uses one ApiClient, one keychain and one loopback server for all slots. A slot sets routes on
// the server, stores tokens, sends requests and then inspects what the server recorded. init
// empties only the keychain: routes and recorded requests stay, so slots count differences or look
// at the end of the list. QtTest runs slots in the order of their declaration, and the last one
// depends on that, as it searches the log of all those before it.
class ApiClientTest : public QObject {
    Q_OBJECT
public:
    explicit ApiClientTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        // QtTest installs its own handler when it starts; ours goes on top of it.
        previousHandler = qInstallMessageHandler(capture);
        // The client shares storage_ with the slots, so tokens saved by a slot are those it sends,
        // and renewed ones can be read back here.
        api_ = std::make_unique<ApiClient>(storage_);
    }
    void init() { await(storage_->clearAll()); }

    void requestsCarryClientHeadersAndAVerifiableSignature() {
        server_.route("GET", "/api/v1/users/me", jsonAnswer({{"id", "u-1"}}));
        server_.route("POST", "/api/v1/auth/login", jsonAnswer({{"accessToken", "a"}}));
        const QString token = freshToken("ana");
        await(storage_->saveTokens(token, "refresh-ana"));

        await(api_->client().get("/users/me", {{"include", "devices"}}));
        await(api_->client().post("/auth/login",
                                  json{{"email", "ana@example.com"}, {"password", kPassword.toStdString()}}));

        // The server remembers requests from earlier slots too, so the two just sent are found at
        // the end.
        const auto sent = server_.requests();
        const RecordedRequest& get = sent[sent.size() - 2];
        const RecordedRequest& post = sent.last();
        QCOMPARE(get.path, QByteArray("/api/v1/users/me"));
        QCOMPARE(get.query, QByteArray("include=devices"));
        // Compared byte by byte: ordered_json keeps the members in the order they were written,
        // and the signature covers exactly these bytes.
        QCOMPARE(post.body, QByteArray(R"({"email":"ana@example.com","password":"Sup3r-secret-pw!"})"));
        for (const RecordedRequest& request : {get, post}) {
            QCOMPARE(request.header("X-API-Signature"), referenceSignature(request));
            // The timestamp is in milliseconds, so 60'000 allows the two clocks a minute.
            QVERIFY(qAbs(request.header("X-Request-Timestamp").toLongLong() -
                         QDateTime::currentMSecsSinceEpoch()) < 60'000);
            QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            QCOMPARE(request.header("X-Client-Platform"), QByteArray("linux"));
            QVERIFY(request.header("User-Agent").startsWith("KestrowVPN/"));
            QCOMPARE(request.header("User-Agent"), ApiClient::userAgent());
            QCOMPARE(request.header("X-Client-Locale"), ApiClient::systemLocaleName().toUtf8());
            // A locale without a country is expected to give an empty value.
            QCOMPARE(request.header("X-Client-Country"),
                     ApiClient::deviceCountry(ApiClient::systemLocaleName()).value_or(QString()).toUtf8());
        }
    }

    // init has just emptied the store, so there is no token to send. The request goes out all the
    // same, without the header.
    void withoutATokenNoAuthorizationIsSent() {
        server_.route("GET", "/api/v1/settings/features", jsonAnswer(json::object()));
        await(api_->client().get("/settings/features"));
        QVERIFY(!server_.requests().last().hasHeader("Authorization"));
    }

    void concurrentRequestsShareOneRenewal() {
        const QString renewed = freshToken("renewed");
        const int refreshesBefore = server_.count("POST", "/api/v1/auth/refresh");
        // In jsonAnswer the first 200 is the status and the second a delay in milliseconds. The
        // delay keeps the renewal open while the other requests arrive. Otherwise they could find
        // it done already, and the count of one would prove nothing about sharing.
        server_.route(
            "POST", "/api/v1/auth/refresh",
            jsonAnswer({{"accessToken", renewed.toStdString()}, {"refreshToken", "refresh-2"}}, 200, 200));
        server_.route("GET", "/api/v1/locations", jsonAnswer(json::array()));
        await(storage_->saveTokens(expiringToken("old"), "refresh-1"));

        const QList<HttpResponse> responses = await(getTogether(api_->client(), "/locations", 10));

        QCOMPARE(responses.size(), 10);
        QCOMPARE(server_.count("POST", "/api/v1/auth/refresh") - refreshesBefore, 1);
        const auto sent = server_.requests();
        // All ten must carry the new token, so those that waited for the renewal didn't go out
        // with the old one.
        const auto locations = std::count_if(sent.cbegin(), sent.cend(), [&](const RecordedRequest& r) {
            return r.path == "/api/v1/locations" && r.header("Authorization") == "Bearer " + renewed.toUtf8();
        });
        QCOMPARE(locations, 10);

        // Takes the first renewal in the server's whole record, so this must stay the first slot
        // that causes one.
        const RecordedRequest refresh =
            *std::find_if(sent.cbegin(), sent.cend(),
                          [](const RecordedRequest& r) { return r.path == "/api/v1/auth/refresh"; });
        QCOMPARE(refresh.body, QByteArray(R"({"refreshToken":"refresh-1"})"));
        QCOMPARE(refresh.header("X-API-Signature"), referenceSignature(refresh));
        // The renewal request is signed like the others, but it leaves out the expiring token and
        // the client headers.
        QVERIFY(!refresh.hasHeader("Authorization"));
        QVERIFY(!refresh.hasHeader("X-Client-Platform"));
        QCOMPARE(await(storage_->getAccessToken()), std::optional(renewed));
        QCOMPARE(await(storage_->getRefreshToken()), std::optional<QString>("refresh-2"));
    }

    void renewalWithoutRefreshTokenKeepsTheOldOne() {
        const QString renewed = freshToken("renewed");
        server_.route("POST", "/api/v1/auth/refresh", jsonAnswer({{"accessToken", renewed.toStdString()}}));
        server_.route("GET", "/api/v1/users/me", jsonAnswer(json::object()));
        await(storage_->saveTokens(expiringToken("old"), "refresh-1"));

        await(api_->client().get("/users/me"));

        // An answer without a refresh token still counts as a success: the access token is
        // replaced and "refresh-1" stays for the next renewal.
        QCOMPARE(await(storage_->getAccessToken()), std::optional(renewed));
        QCOMPARE(await(storage_->getRefreshToken()), std::optional<QString>("refresh-1"));
    }

    // Three ways for a renewal to fail: a 200 that lacks the access token, a refusal, and no
    // refresh token to renew with.
    void failedRenewalSurfacesTheFirst401AndDeletesNothing_data() {
        QTest::addColumn<QByteArray>("refreshAnswer");
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<bool>("refreshTokenStored");
        QTest::newRow("answer without accessToken") << QByteArray(R"({"refreshToken":"x"})") << 200 << true;
        QTest::newRow("refresh refused") << QByteArray(R"({"message":"no"})") << 401 << true;
        QTest::newRow("no refresh token stored") << QByteArray("{}") << 200 << false;
    }
    void failedRenewalSurfacesTheFirst401AndDeletesNothing() {
        QFETCH(QByteArray, refreshAnswer);
        QFETCH(int, refreshStatus);
        QFETCH(bool, refreshTokenStored);
        server_.route("POST", "/api/v1/auth/refresh", CannedResponse{refreshStatus, refreshAnswer});
        // users/me answers 401 whatever the token, so it is this answer and not the token's expiry
        // that sets off the renewal.
        server_.route("GET", "/api/v1/users/me", jsonAnswer({{"message", "Session expired"}}, 401));
        const QString token = freshToken("ana");
        await(storage_->saveTokens(token, "refresh-1"));
        if (!refreshTokenStored)
            forgetRefreshToken();

        // The caller sees the message of its own request, not the "no" with which the renewal was
        // refused.
        QCOMPARE(failureOf(api_->client().get("/users/me")),
                 std::optional<Failure>(AuthFailure("Session expired")));
        // A failed renewal must not sign the user out by itself, so the old access token is still
        // stored.
        QCOMPARE(await(storage_->getAccessToken()), std::optional(token));
    }

    void replayAfterRenewal_data() {
        QTest::addColumn<bool>("replayAccepted");
        QTest::newRow("replay succeeds") << true;
        QTest::newRow("replay gets 401 again") << false;
    }
    void replayAfterRenewal() {
        QFETCH(bool, replayAccepted);
        const QString renewed = freshToken("renewed");
        server_.route("POST", "/api/v1/auth/refresh", jsonAnswer({{"accessToken", renewed.toStdString()}}));
        // Copies renewed into the handler, because the route stays on the server after this slot
        // has returned.
        server_.route("GET", "/api/v1/users/me", [=](const RecordedRequest& request) {
            if (request.header("Authorization") == "Bearer " + renewed.toUtf8())
                return replayAccepted ? jsonAnswer({{"id", "u-1"}})
                                      : jsonAnswer({{"message", "second"}}, 401);
            return jsonAnswer({{"message", "first"}}, 401);
        });
        // Not near its expiry, so it is sent as it is and draws the first 401. Its subject
        // differs, so it can't equal the renewed token even if both are made in the same second.
        await(storage_->saveTokens(freshToken("old"), "refresh-1"));
        const int before = server_.count("GET", "/api/v1/users/me");

        const auto failure = failureOf(api_->client().get("/users/me"));

        // The first try and one replay. A second 401 must not start another round, or a backend
        // that refuses for good would keep the client busy without end.
        QCOMPARE(server_.count("GET", "/api/v1/users/me") - before, 2);
        if (replayAccepted)
            QCOMPARE(failure, std::nullopt);
        else
            QCOMPARE(failure, std::optional<Failure>(AuthFailure("first")));
        const RecordedRequest replay = server_.requests().last();
        // The signature has to match the replay's own timestamp, and the client headers have to be
        // there again.
        QCOMPARE(replay.header("X-API-Signature"), referenceSignature(replay));
        QCOMPARE(replay.header("X-Client-Platform"), QByteArray("linux"));
    }

    // Query values are judged as body members are: one the log has not been told it may show is masked.
    void queryValuesAreMaskedUnlessShown() {
        server_.route("GET", "/api/v1/connections/active", jsonAnswer(json::object()));
        // Remembers where the log stood. The lambda gives the lock back at once: held during the
        // request, it would block capture on the same mutex.
        const qsizetype mark = [] {
            QMutexLocker lock(&capturedLogMutex);
            return capturedLog.size();
        }();
        await(api_->client().get("/connections/active", {{"protocol", "nembra"}, {"resume", "rs-4f1c9e0b"}}));

        QMutexLocker lock(&capturedLogMutex);
        const QStringList logged = capturedLog.mid(mark);
        // protocol appears with its value, while for resume only the name is expected. The next
        // check makes sure that its value is nowhere in the new lines.
        QVERIFY(!logged.filter("/connections/active?protocol=nembra&resume=").isEmpty());
        QVERIFY(logged.filter("rs-4f1c9e0b").isEmpty());
    }

    // A social sign-in sends the provider's identity token, which grants the account like a password.
    void identityTokensAreMasked() {
        server_.route("POST", "/api/v1/auth/oauth/google", jsonAnswer(json{{"message", "ok"}}));
        // Nothing is compared here. The request only brings the token to the logging code, and the
        // last slot looks for it.
        await(api_->client().post("/auth/oauth/google", json{{"idToken", "id-token-of-ana"}}));
    }

    // Runs last: everything above has been logged by then, bodies included (this build logs them).
    void noSecretEverReachedTheLog() {
        QMutexLocker lock(&capturedLogMutex);
        // With an empty log the loop below would pass without having looked at anything, so this
        // makes sure that messages were captured.
        QVERIFY(capturedLog.size() > 20);
        for (const QString& line : std::as_const(capturedLog)) {
            for (const QString& secret :
                 {kPassword, QStringLiteral("refresh-1"), QStringLiteral("refresh-2"),
                  QStringLiteral("refresh-ana"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9"),
                  QStringLiteral("id-token-of-ana")}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

private:
    // Owned by main, where it is declared before the test object and so outlives it.
    TestHttpServer& server_;
    std::shared_ptr<SecureStorage> storage_ = std::make_shared<SecureStorage>();
    std::unique_ptr<ApiClient> api_;
};

// Written out because the test's constructor takes the server, which the QTEST_MAIN macros don't
// allow for. The application comes first, as networking needs its event loop, and the
// configuration is set from the running server before initTestCase builds the client.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    ApiClientTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ApiClientTest.moc"
