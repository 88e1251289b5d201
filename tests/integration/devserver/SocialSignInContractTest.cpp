// The devserver's stand-in for Google and Apple sign-in and the backend's side of social sign-in, spoken
// to as a browser and the desktop client do: the authorisation page, the code traded with its PKCE
// verifier, the identity token handed to /auth/oauth and the hand-on page Apple returns to.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QCryptographicHash>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Passed to the server by approvingAs, not registered beforehand, so the first social sign-in in a
// test is what creates the account.
const QString kAccount = QStringLiteral("new.social@example.com");
// Must equal the client id the server uses when started without an option for it:
// providersAreOffered compares the two, and the authorisation page refuses an id it does not know.
const QString kGoogleClient = QStringLiteral("kestrow-desktop.apps.kestrow.dev");
const QString kAppleClient = QStringLiteral("dev.kestrow.desktop");
// The tests need no listener here, because they read the redirect's Location header instead of
// following it. The port is repeated at the start of Authorization::state, and the two have to
// change together.
const QString kLoopback = QStringLiteral("http://127.0.0.1:45678/callback");
const QList<QPair<QByteArray, QByteArray>> kForm{{"Content-Type", "application/x-www-form-urlencoded"}};

// PKCE's S256 transform: the verifier's SHA-256 in URL-safe base64 without padding, so 32 hash
// bytes become 43 characters. With the trailing '=' left on, the value would not match what a
// server computes from the verifier.
QString challengeOf(const QString& verifier) {
    return QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// One sign-in attempt, seen from the client. The defaults form a valid Google request, so a test
// names just the fields it wants different. The same object feeds both halves of the flow: query()
// sends the challenge, exchange() later sends the verifier behind it. Designated initialisers
// follow declaration order, so moving a field breaks the tests that set several.
struct Authorization {
    QString provider = QStringLiteral("google");
    QString clientId = kGoogleClient;
    QString redirectUri = kLoopback;
    // The number before the dot is the port of kLoopback. Apple's return page is posted a code and
    // this state but no target address, so the port it redirects to has to come from here.
    QString state = QStringLiteral("45678.state-1");
    QString nonce = QStringLiteral("nonce-1");
    QString verifier = QStringLiteral("verifier-0123456789-0123456789-0123456789-abc");
    QString method = QStringLiteral("S256");

    // The verifier itself stays out of the query; its hash goes in as the challenge. A state or
    // nonce left empty still has its name in the query, just without a value.
    QString query() const {
        QUrlQuery query;
        query.addQueryItem("response_type", "code");
        query.addQueryItem("client_id", clientId);
        query.addQueryItem("redirect_uri", redirectUri);
        query.addQueryItem("scope", "openid email");
        query.addQueryItem("state", state);
        query.addQueryItem("nonce", nonce);
        query.addQueryItem("code_challenge", challengeOf(verifier));
        query.addQueryItem("code_challenge_method", method);
        return query.toString(QUrl::FullyEncoded);
    }
};

// Header names are matched without regard to case and the first match wins. A missing header and
// an empty one both give an empty string.
QString headerOf(const HttpResult& result, const QByteArray& name) {
    for (const auto& [key, value] : result.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return {};
}

// Values are percent-encoded before QUrlQuery sees them, because it leaves a '+' as it is and a
// form decoder reads '+' as a space. Encoded first, "a+b" travels as "a%2Bb" and arrives
// unchanged.
QByteArray form(const QList<QPair<QString, QString>>& fields) {
    QUrlQuery query;
    for (const auto& [name, value] : fields)
        query.addQueryItem(name, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

// The code the authorisation page hands back (Google: in its redirect), or empty.
QString codeFrom(SignedHttp& http, const Authorization& authorization) {
    const HttpResult answer = http.send(
        "GET", "/oauth/" + authorization.provider + "/authorize?" + authorization.query(), {}, false);
    // Without a Location header this URL is empty, which fails the prefix check below, so a
    // refusal or a page shown instead of a redirect ends in an empty code.
    const QUrl location(headerOf(answer, "Location"));
    if (answer.status != 302 || !location.toString().startsWith(authorization.redirectUri))
        return {};
    const QUrlQuery query(location);
    // The state must come back exactly as sent. A redirect with another state counts as no answer,
    // even if it carries a code.
    if (query.queryItemValue("state", QUrl::FullyDecoded) != authorization.state)
        return {};
    return query.queryItemValue("code", QUrl::FullyDecoded);
}

// Redirect address, client id and verifier come from the authorization given, not from the one the
// code was issued for. Passing a different one is how a test presents a mismatched grant. The
// nonce is not sent again; the server has to remember it with the code and put it in the token.
HttpResult exchange(SignedHttp& http, const Authorization& authorization, const QString& code) {
    return http.send("POST", "/oauth/" + authorization.provider + "/token",
                     form({{"grant_type", "authorization_code"},
                           {"code", code},
                           {"redirect_uri", authorization.redirectUri},
                           {"client_id", authorization.clientId},
                           {"code_verifier", authorization.verifier}}),
                     false, kForm);
}

// Runs the whole trip, page and then code exchange, and gives an empty string when the token
// endpoint does not answer 200. It suits Google, since codeFrom expects a redirect; Apple's page
// answers 200 with a form, which appleAnswersThroughTheWebsitePage handles itself.
QString identityToken(SignedHttp& http, const Authorization& authorization) {
    const HttpResult token = exchange(http, authorization, codeFrom(http, authorization));
    return token.status == 200 && token.data["id_token"].is_string()
               ? QString::fromStdString(token.data["id_token"].get<std::string>())
               : QString();
}

// Decodes the middle of the token's three dot-separated parts without checking the signature,
// which is left to the backend. Exceptions are off in the parser, so a payload that is not JSON
// gives a discarded value instead of throwing.
json claimsOf(const QString& token) {
    const QByteArray payload =
        QByteArray::fromBase64(token.section('.', 1, 1).toUtf8(), QByteArray::Base64UrlEncoding);
    return json::parse(payload.toStdString(), nullptr, false);
}

HttpResult socialSignIn(SignedHttp& http, const QString& provider, const QString& token) {
    return http.post("/auth/oauth/" + provider, json{{"idToken", token.toStdString()}});
}

// With this option the authorisation page approves at once as the given account. Without it the
// page asks for an address, as withoutAnAccountThePageAsks shows.
DevServerProcess::Options approvingAs(const QString& account) {
    DevServerProcess::Options options;
    options.extraArguments = {"--oauth-account", account};
    return options;
}

} // namespace

// Every test starts its own server, so accounts, spent codes and spent tokens from one test cannot
// change the outcome of another.
class SocialSignInContractTest : public QObject {
    Q_OBJECT
private slots:
    void providersAreOffered() {
        DevServerProcess server;
        SignedHttp http(server);
        const HttpResult providers = http.get("/auth/providers");
        QCOMPARE(providers.status, 200);
        QVERIFY(providers.data["google"] == true);
        QVERIFY(providers.data["apple"] == true);
        QVERIFY(providers.data["googleServerClientId"] == kGoogleClient.toStdString());

        // Whether Apple is offered is settled by an option at start, so this needs a second server
        // and a client bound to it.
        DevServerProcess withoutApple(DevServerProcess::Options{.extraArguments = {"--apple-client-id", ""}});
        SignedHttp other(withoutApple);
        QVERIFY(other.get("/auth/providers").data["apple"] == false);
    }

    void aNewAccountSignsInUntilItHasAPassword() {
        DevServerProcess server(approvingAs(kAccount));
        SignedHttp http(server);
        const QString token = identityToken(http, {});
        QVERIFY(!token.isEmpty());
        const json claims = claimsOf(token);
        // The audience must be the client id and the nonce the one from the authorisation request;
        // both went in at the page and had to survive the code exchange.
        QVERIFY(claims["aud"] == kGoogleClient.toStdString());
        QVERIFY(claims["nonce"] == "nonce-1");
        QVERIFY(claims["email"] == kAccount.toStdString());

        const HttpResult first = socialSignIn(http, "google", token);
        QCOMPARE(first.status, 200);
        QVERIFY(first.data["requiresPasswordSetup"] == true);
        QVERIFY(first.data["user"]["email"] == kAccount.toStdString());
        QVERIFY(first.data["user"]["emailVerified"] == true);
        QVERIFY(first.data["accessToken"].is_string());

        // A password sign-in of the same address is refused while the account has none.
        QCOMPARE(
            http.post("/auth/login", json{{"identifier", kAccount.toStdString()}, {"password", ""}}).status,
            401);

        // Setting the password is done as the signed-in user, with the access token that the
        // social sign-in returned.
        http.setBearer(QString::fromStdString(first.data["accessToken"].get<std::string>()));
        QCOMPARE(http.post("/auth/set-password", json{{"password", "Social-pass1"}}).status, 200);
        http.clearBearer();

        // An identity token is accepted once, so the second sign-in has to fetch a new one through
        // the page. The bearer was cleared first, which leaves the identity token as the sole
        // proof of who is signing in.
        const HttpResult second =
            socialSignIn(http, "google", identityToken(http, {.nonce = QStringLiteral("nonce-2")}));
        QCOMPARE(second.status, 200);
        QVERIFY(second.data["requiresPasswordSetup"] == false);
        // The same id shows that the second sign-in found the existing account rather than
        // creating another for the same address.
        QVERIFY(second.data["user"]["id"] == first.data["user"]["id"]);
    }

    void tokenEndpointChecksTheGrant() {
        DevServerProcess server(approvingAs(kAccount));
        SignedHttp http(server);
        const Authorization authorization;
        struct Case {
            const char* name;
            // What the token request claims. The code itself is obtained with the default
            // authorization, so the one field set in a case is the one that does not match.
            Authorization exchanged;
        };
        const QList<Case> cases{
            {"another verifier", {.verifier = QStringLiteral("verifier-of-somebody-else-0123456789-0123")}},
            {"another redirect", {.redirectUri = QStringLiteral("http://127.0.0.1:1/callback")}},
            {"another client", {.clientId = QStringLiteral("someone-else")}},
        };
        for (const Case& refused : cases) {
            // A refused exchange spends the code too, so each case needs a fresh one; with a
            // shared code, later cases would be refused for reuse and not for their mismatch.
            const QString code = codeFrom(http, authorization);
            QVERIFY(!code.isEmpty());
            const HttpResult answer = exchange(http, refused.exchanged, code);
            QVERIFY2(answer.status == 400, refused.name);
            QVERIFY2(!answer.body.contains("id_token"), refused.name);
            // A code tried once is gone, even with the right verifier.
            QVERIFY2(exchange(http, authorization, code).status == 400, refused.name);
        }
        // The matching exchange works, which shows that the refusals above came from the changed
        // field. Repeating it then fails because the code is used up.
        const QString code = codeFrom(http, authorization);
        QCOMPARE(exchange(http, authorization, code).status, 200);
        QCOMPARE(exchange(http, authorization, code).status, 400);
    }

    void authorizationPageRefusesUnsafeRequests() {
        DevServerProcess server(approvingAs(kAccount));
        SignedHttp http(server);
        struct Case {
            const char* name;
            Authorization authorization;
        };
        // Each case departs from a valid request in one respect. The Apple case also sets Apple's
        // client id, so that what remains wrong is the loopback redirect: Apple's answer goes to
        // the server's return page.
        const QList<Case> cases{
            {"plain challenge", {.method = QStringLiteral("plain")}},
            {"unknown client", {.clientId = QStringLiteral("someone-else")}},
            {"redirect off loopback", {.redirectUri = QStringLiteral("http://attacker.example/callback")}},
            {"no state", {.state = QString()}},
            {"no nonce", {.nonce = QString()}},
            {"apple to loopback", {.provider = QStringLiteral("apple"), .clientId = kAppleClient}},
        };
        for (const Case& refused : cases) {
            const HttpResult answer = http.send("GET",
                                                "/oauth/" + refused.authorization.provider + "/authorize?" +
                                                    refused.authorization.query(),
                                                {}, false);
            QVERIFY2(answer.status == 400, refused.name);
            // The refusal must be shown in place. A redirect would send the browser to an address
            // that the server has not accepted.
            QVERIFY2(headerOf(answer, "Location").isEmpty(), refused.name);
        }
    }

    void backendAcceptsOnlyItsOwnFreshTokens() {
        DevServerProcess server(approvingAs(kAccount));
        SignedHttp http(server);
        const QString token = identityToken(http, {});
        QVERIFY(!token.isEmpty());
        QString tampered = token;
        // Changes the second character of the signature and leaves header and claims alone: in
        // "h.p.xyz" the last dot is at 3, so 'y' at 5 becomes 'A'. An 'A' already there becomes
        // 'B', so the token always differs. A change at the very end could fall on unused base64
        // bits and decode to the same signature.
        tampered[token.lastIndexOf('.') + 2] = tampered[token.lastIndexOf('.') + 2] == 'A' ? 'B' : 'A';
        // The order matters. The refusals come before the token's first good use, so none of them
        // can be explained by the token being spent, and the 200 shows that a refused attempt does
        // not spend it. The last line repeats the good request and is refused for reuse.
        QCOMPARE(socialSignIn(http, "apple", token).status, 401);
        QCOMPARE(socialSignIn(http, "google", tampered).status, 401);
        QCOMPARE(socialSignIn(http, "google", "not-a-token").status, 401);
        QCOMPARE(socialSignIn(http, "google", token).status, 200);
        QCOMPARE(socialSignIn(http, "google", token).status, 401);
    }

    void appleAnswersThroughTheWebsitePage() {
        DevServerProcess server(approvingAs(kAccount));
        SignedHttp http(server);
        // The redirect is built from the running server's origin, and the exchange further down
        // must name this same address, not the loopback one the browser ends up at.
        const Authorization apple{.provider = QStringLiteral("apple"),
                                  .clientId = kAppleClient,
                                  .redirectUri = server.origin() + "/oauth/apple/return"};
        const HttpResult page = http.send("GET", "/oauth/apple/authorize?" + apple.query(), {}, false);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("method=\"post\""));
        // Stands in for the browser submitting the page's form. The pattern expects the name
        // attribute directly before value; if the markup changes, the capture is empty and the
        // check below fails.
        const QRegularExpression codeField("name=\"code\" value=\"([^\"]+)\"");
        const QString code = codeField.match(QString::fromUtf8(page.body)).captured(1);
        QVERIFY(!code.isEmpty());

        const HttpResult handedOn = http.send("POST", "/oauth/apple/return",
                                              form({{"code", code}, {"state", apple.state}}), false, kForm);
        // A 303 makes the browser fetch the loopback address with GET although it arrived here
        // with a POST.
        QCOMPARE(handedOn.status, 303);
        const QUrl loopback(headerOf(handedOn, "Location"));
        QCOMPARE(loopback.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(loopback.port(), 45678);
        QCOMPARE(loopback.path(), QStringLiteral("/callback"));
        QCOMPARE(QUrlQuery(loopback).queryItemValue("code", QUrl::FullyDecoded), code);
        QCOMPARE(QUrlQuery(loopback).queryItemValue("state", QUrl::FullyDecoded), apple.state);

        // Handing the code on did not spend it; it is still good for one exchange.
        const HttpResult token = exchange(http, apple, code);
        QCOMPARE(token.status, 200);
        QCOMPARE(
            socialSignIn(http, "apple", QString::fromStdString(token.data["id_token"].get<std::string>()))
                .status,
            200);

        // This state has no port in front, so there is no loopback address to hand on to.
        QCOMPARE(http.send("GET", "/oauth/apple/return?code=x&state=no-port", {}, false).status, 400);
    }

    void withoutAnAccountThePageAsks() {
        DevServerProcess server;
        SignedHttp http(server);
        const Authorization authorization;
        const HttpResult page =
            http.send("GET", "/oauth/google/authorize?" + authorization.query(), {}, false);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("name=\"email\""));

        // The submitted form repeats the parameters of the page's query and adds the address typed
        // in. They must agree with the default authorization, because the exchange below uses its
        // client id, redirect and verifier.
        const HttpResult approved = http.send("POST", "/oauth/google/authorize",
                                              form({{"response_type", "code"},
                                                    {"client_id", kGoogleClient},
                                                    {"redirect_uri", kLoopback},
                                                    {"state", authorization.state},
                                                    {"nonce", authorization.nonce},
                                                    {"code_challenge", challengeOf(authorization.verifier)},
                                                    {"code_challenge_method", "S256"},
                                                    {"email", "asked@example.com"}}),
                                              false, kForm);
        QCOMPARE(approved.status, 302);
        const QString code =
            QUrlQuery(QUrl(headerOf(approved, "Location"))).queryItemValue("code", QUrl::FullyDecoded);
        const HttpResult token = exchange(http, authorization, code);
        QCOMPARE(token.status, 200);
        QVERIFY(claimsOf(QString::fromStdString(token.data["id_token"].get<std::string>()))["email"] ==
                "asked@example.com");
    }
};

QTEST_GUILESS_MAIN(SocialSignInContractTest)
#include "SocialSignInContractTest.moc"
