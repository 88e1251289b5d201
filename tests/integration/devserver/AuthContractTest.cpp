// The devserver's account endpoints, spoken to over HTTP as the client does: signatures, sign-in,
// rotation of refresh tokens, codes by (development) mail, sessions, and the site's own paths.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The login endpoint takes the address under "identifier", whereas registration and the code
// endpoints use "email".
json credentials(const QString& email, const QString& password) {
    return {{"identifier", email.toStdString()}, {"password", password.toStdString()}};
}

// Scans the outbox from the front and returns the first code of the wanted kind, so the result
// depends on the order in which the server lists mail. With no match it returns an empty string,
// which the callers' later checks would then trip over.
QString latestCode(SignedHttp& http, const QString& email, const std::string& kind) {
    const HttpResult outbox = http.admin("GET", "/admin/outbox?email=" + email);
    for (const json& mail : outbox.data) {
        if (mail["kind"] == kind)
            return QString::fromStdString(mail["code"].get<std::string>());
    }
    return {};
}

} // namespace

// The tests that talk to a server start their own, so throttling counters, accounts and sessions
// don't carry over between them. The server is declared before its HTTP clients and is therefore
// destroyed after them.
class AuthContractTest : public QObject {
    Q_OBJECT
private slots:
    void helpDescribesTheInterface() {
        QProcess help;
        // The devserver executable is expected in the same directory as this test binary.
        help.start(QCoreApplication::applicationDirPath() + "/kestrow-devserver", {"--help"});
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        const QByteArray text = help.readAllStandardOutput();
        for (const char* option : {"--listen", "--signing-key-file", "--http", "--data-dir", "--token-ttl",
                                   "--admin-token-file", "--demo-password"})
            QVERIFY2(text.contains(option), option);
    }

    void signInReachesTheProfile() {
        DevServerProcess server;
        SignedHttp http(server);
        const auto session = http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        QVERIFY(session);
        // Two dots mean three dot-separated parts, the shape of a signed JSON Web Token.
        QVERIFY(session->accessToken.count('.') == 2);
        QVERIFY(!session->refreshToken.isEmpty());

        const HttpResult me = http.get("/users/me");
        QCOMPARE(me.status, 200);
        QVERIFY(me.data["email"] == "demo@kestrow.dev");
        QVERIFY(me.data["emailVerified"] == true);
        QVERIFY(me.data["role"] == "user");
        QVERIFY(me.data["status"] == "active");
        QVERIFY(me.data["id"].is_string());
        QVERIFY(
            QDateTime::fromString(QString::fromStdString(me.data["createdAt"]), Qt::ISODateWithMs).isValid());
        // Sign-in already returns the full profile, equal to what /users/me answers afterwards.
        QVERIFY(session->user == me.data);

        http.clearBearer();
        QCOMPARE(http.get("/users/me").status, 401);
    }

    void wrongPasswordsAreRefusedThenThrottled() {
        DevServerProcess server;
        SignedHttp http(server);
        // Five wrong attempts are each answered with 401 and the sixth with 429. Once the limit is
        // reached the right password gets 429 too, so the throttle takes precedence over the
        // credentials.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const HttpResult refused =
                http.post("/auth/login", credentials(DevServerProcess::kDemoEmail, "nope"));
            QCOMPARE(refused.status, 401);
            QVERIFY(refused.data["message"] == "Invalid email or password");
        }
        QCOMPARE(http.post("/auth/login", credentials(DevServerProcess::kDemoEmail, "nope")).status, 429);
        QCOMPARE(http.post("/auth/login",
                           credentials(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword))
                     .status,
                 429);
    }

    void badSignaturesAreRefused() {
        DevServerProcess server;
        SignedHttp http(server);
        const QByteArray body = R"({"identifier":"demo@kestrow.dev","password":"Demo-pass1"})";
        // The correctly signed request goes first to show that the credentials are good, so the
        // 401s below can't be blamed on the password.
        QCOMPARE(http.send("POST", "/api/v1/auth/login", body, true).status, 200);

        // Signed over the body as it was, sent with one byte changed.
        const QByteArray timestamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        const QByteArray signature =
            SignedHttp::signature(server.signingKey(), timestamp, "POST", "/api/v1/auth/login", body);
        QByteArray tampered = body;
        // The body ends in 1"}, so the third byte from the end is the last character of the
        // password: Demo-pass1 becomes Demo-pass2. Length and JSON syntax stay intact, and the
        // message check below tells a signature refusal from a wrong password, which is also a
        // 401.
        tampered[tampered.size() - 3] = '2';
        const HttpResult forged =
            http.send("POST", "/api/v1/auth/login", tampered, false,
                      {{"X-Request-Timestamp", timestamp}, {"X-API-Signature", signature}});
        QCOMPARE(forged.status, 401);
        QVERIFY(forged.data["message"] == "Invalid request signature");

        QCOMPARE(http.send("POST", "/api/v1/auth/login", body, false).status, 401);
        // Ten minutes is 600000 ms. The signature is computed for this old timestamp and matches
        // it, so age alone is the reason for refusal.
        const QByteArray stale = QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 10 * 60 * 1000);
        QCOMPARE(http.send("POST", "/api/v1/auth/login", body, false,
                           {{"X-Request-Timestamp", stale},
                            {"X-API-Signature", SignedHttp::signature(server.signingKey(), stale, "POST",
                                                                      "/api/v1/auth/login", body)}})
                     .status,
                 401);
        // The signature covers the raw bytes, so malformed JSON can be signed properly; it passes
        // that check and fails at parsing, with 400 instead of 401.
        QCOMPARE(http.send("POST", "/api/v1/auth/login", "{not json", true).status, 400);
    }

    void refreshTokensRotateAndAreGoodOnce() {
        DevServerProcess server;
        SignedHttp http(server);
        const auto session = http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        // With the access token dropped, the renewal has to succeed on the refresh token alone.
        http.clearBearer();

        const HttpResult renewed =
            http.post("/auth/refresh", json{{"refreshToken", session->refreshToken.toStdString()}});
        QCOMPARE(renewed.status, 200);
        QVERIFY(renewed.data["refreshToken"] != session->refreshToken.toStdString());
        QVERIFY(renewed.data["accessToken"].is_string());

        // The used token again: refused, and the session it belonged to is over.
        QCOMPARE(
            http.post("/auth/refresh", json{{"refreshToken", session->refreshToken.toStdString()}}).status,
            401);
        // Reusing the old refresh token also ends what the first renewal produced: the new access
        // token and the new refresh token are both refused from here on.
        http.setBearer(QString::fromStdString(renewed.data["accessToken"]));
        QCOMPARE(http.get("/users/me").status, 401);
        QCOMPARE(http.post("/auth/refresh", json{{"refreshToken", renewed.data["refreshToken"]}}).status,
                 401);
    }

    void accessTokensExpire() {
        DevServerProcess server({.tokenTtlSeconds = 1});
        SignedHttp http(server);
        QVERIFY(http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));
        // The macro evaluates its expression again on each try, so a new request is sent until the
        // one-second token has expired, for at most five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(http.get("/users/me").status, 401, 5000);
    }

    // The steps build on one another: the account is registered, verified with a mailed code, then
    // given a new password with a second code. Their order can't be changed.
    void registrationVerificationAndReset() {
        DevServerProcess server;
        SignedHttp http(server);
        const QString email = "ana@example.com";
        QCOMPARE(http.post("/auth/register", json{{"email", "ana@example.com"}, {"password", "weak"}}).status,
                 400);
        QCOMPARE(http.post("/auth/register", json{{"email", "ana@example.com"}, {"password", "Str0ng-pass"}})
                     .status,
                 201);
        // The same address in different letter case is a duplicate, so it gets 409 and not a
        // second account.
        QCOMPARE(http.post("/auth/register", json{{"email", "ANA@example.com"}, {"password", "Str0ng-pass"}})
                     .status,
                 409);

        auto session = http.login(email, "Str0ng-pass");
        QVERIFY(session);
        QVERIFY(session->user["emailVerified"] == false);
        QVERIFY(session->user["firstName"].is_null());
        const QString code = latestCode(http, email, "verify");
        QCOMPARE(code.size(), 6);
        // Seven characters can't equal a six-character code, so this attempt is wrong whatever
        // code was issued.
        QCOMPARE(
            http.post("/auth/verify-email", json{{"email", "ana@example.com"}, {"code", "000000x"}}).status,
            400);
        QCOMPARE(
            http.post("/auth/verify-email", json{{"email", "ana@example.com"}, {"code", code.toStdString()}})
                .status,
            200);
        QVERIFY(http.get("/users/me").data["emailVerified"] == true);

        QCOMPARE(http.post("/auth/forgot-password", json{{"email", "ana@example.com"}}).status, 200);
        // An unknown address gets the same 200 as a registered one, so the status doesn't reveal
        // whether an account exists.
        QCOMPARE(http.post("/auth/forgot-password", json{{"email", "nobody@example.com"}}).status, 200);
        const std::string reset = latestCode(http, email, "reset").toStdString();
        // Checking the code doesn't use it up: the same code is accepted again by the reset that
        // follows.
        QCOMPARE(
            http.post("/auth/verify-reset-code", json{{"email", "ana@example.com"}, {"code", reset}}).status,
            200);
        QCOMPARE(http.post("/auth/reset-password",
                           json{{"email", "ana@example.com"}, {"code", reset}, {"password", "N3w-password"}})
                     .status,
                 200);
        // The reset ends the session opened before it, so the client has to sign in again with the
        // new password.
        QCOMPARE(http.get("/users/me").status, 401);
        QVERIFY(!http.login(email, "Str0ng-pass"));
        QVERIFY(http.login(email, "N3w-password"));
        // The server's own output must not contain the password that was just set.
        QVERIFY(!server.output().contains("N3w-password"));
    }

    void sessionsAndAccountData() {
        DevServerProcess server;
        // Two clients signing in to one account give two sessions. Which one is marked current
        // depends on the client that asks, here the laptop.
        SignedHttp phone(server);
        SignedHttp laptop(server);
        QVERIFY(phone.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));
        QVERIFY(laptop.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));

        const HttpResult sessions = laptop.get("/sessions");
        QCOMPARE(sessions.status, 200);
        QCOMPARE(sessions.data["data"].size(), std::size_t(2));
        QCOMPARE(std::count_if(sessions.data["data"].begin(), sessions.data["data"].end(),
                               [](const json& s) { return s["isCurrent"] == true; }),
                 std::ptrdiff_t(1));
        QCOMPARE(laptop.del("/sessions/all-except-current").status, 200);
        QCOMPARE(phone.get("/users/me").status, 401);
        QCOMPARE(laptop.get("/sessions").data["data"].size(), std::size_t(1));

        // A wrong current password gives 400 and not 401, and the laptop's session stays usable
        // for the calls below.
        QCOMPARE(laptop
                     .post("/users/me/change-password",
                           json{{"currentPassword", "wrong"}, {"newPassword", "An0ther-pass"}})
                     .status,
                 400);
        QCOMPARE(laptop
                     .post("/users/me/consents",
                           json{{"consentType", "analytics"}, {"granted", true}, {"version", "2026-06"}})
                     .status,
                 201);
        QCOMPARE(laptop
                     .post("/users/me/consents",
                           json{{"consentType", "cookies"}, {"granted", true}, {"version", "x"}})
                     .status,
                 400);
        const HttpResult exported = laptop.post("/users/me/export-data");
        QCOMPARE(exported.status, 200);
        QVERIFY(exported.data["user"]["email"] == "demo@kestrow.dev");
        // The accepted consent is the first one exported; the refused "cookies" request before it
        // did not take that place.
        QVERIFY(exported.data["consents"][0]["consentType"] == "analytics");

        const HttpResult renamed = laptop.patch("/users/me", json{{"firstName", "Dee"}, {"lastName", "Mo"}});
        QVERIFY(renamed.data["firstName"] == "Dee");
        QCOMPARE(laptop.admin("GET", "/admin/outbox?email=demo@kestrow.dev").status, 200);
        // Any bearer that isn't the admin token should be turned away from the outbox, so "x" gets
        // 403, whereas the admin() call just above succeeds.
        laptop.setBearer("x");
        QCOMPARE(laptop.send("GET", "/admin/outbox?email=a@b.c", {}, false).status, 403);
    }

    void siteAndSpeedTestPaths() {
        DevServerProcess server;
        SignedHttp http(server);
        const HttpResult features = http.get("/settings/features");
        QCOMPARE(features.status, 200);
        QVERIFY(features.data["killSwitch"] == true);

        // send() takes the full path, unlike get() and post(), so it can reach paths outside
        // /api/v1. The false argument leaves the request unsigned, and these paths accept that.
        const HttpResult download = http.send("GET", "/__down?bytes=100000", {}, false);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body.size(), 100000);
        // 2 << 20 is 2097152 bytes, or 2 MiB. The shift binds tighter than ==, so the line below
        // compares the reported count with that whole value.
        const HttpResult upload = http.send("POST", "/__up", QByteArray(2 << 20, '\0'), false);
        QVERIFY(upload.data["bytes"] == 2 << 20);
        for (const char* page : {"/legal/terms", "/legal/privacy"}) {
            const HttpResult legal = http.send("GET", page, {}, false);
            QCOMPARE(legal.status, 200);
            QVERIFY(legal.body.contains("<html"));
        }
    }

    // A switch turned off answers false; the others stay on.
    void aFeatureTurnedOffAnswersFalse() {
        DevServerProcess server({.extraArguments = {"--feature-off", "adBlocking"}});
        SignedHttp http(server);
        const HttpResult features = http.get("/settings/features");
        QCOMPARE(features.status, 200);
        QVERIFY(features.data["adBlocking"] == false);
        QVERIFY(features.data["privacyDashboard"] == true);
    }

    void servesHttpsWithAFingerprintToPin() {
        DevServerProcess server({.https = true});
        // A SHA-256 digest is 32 bytes, which makes 64 hexadecimal characters.
        QCOMPARE(server.certificateSha256().size(), 64);
        QVERIFY(server.baseUrl().startsWith("https://127.0.0.1:"));
        SignedHttp http(server);
        QVERIFY(http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));
    }
};

// This main creates a QCoreApplication without a GUI, which applicationDirPath() and the process
// and network waits need.
QTEST_GUILESS_MAIN(AuthContractTest)
#include "AuthContractTest.moc"
