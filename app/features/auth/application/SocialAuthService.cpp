/*
 * Takes one sign-in from the provider's page in the browser to a session at the backend. signIn
 * starts a loopback listener, opens the page with a fresh state, nonce and PKCE challenge, and
 * suspends until the listener finishes through an answer, cancel() or the timer. The returned code
 * is traded for an identity token, whose nonce must match before the repository receives it.
 * waiting_ is set only during the wait for the browser: cancel() acts on it, and a second sign-in
 * is refused while it is set.
 */
#include "SocialAuthService.h"

#include "core/i18n/Texts.h"
#include "core/network/ApiClient.h"
#include "core/network/PinningTransport.h"
#include "features/auth/infrastructure/LoopbackRedirectListener.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDesktopServices>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <qcorosignal.h>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// The URL-safe alphabet without "=" padding is the form PKCE prescribes for the S256 challenge,
// and it passes through a query unchanged.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Takes a number of random bytes, not of characters: three bytes become four characters, so 48
// bytes give 64 characters, within the 43 to 128 PKCE allows for a verifier, and 24 give 32.
QByteArray randomText(int bytes) {
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return base64Url(random);
}

// The page the browser shows once the answer reached this application, in the user's language; dir="auto"
// lets the browser lay out right-to-left languages as they read.
QByteArray returnPage() {
    const AppL10n& texts = *Texts::instance().current();
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>Kestrow VPN</title>"
            "<style>body{font-family:sans-serif;margin:15vh auto;max-width:32em;text-align:center}</style>"
            "</head><body dir=\"auto\"><h1>Kestrow VPN</h1><p>" +
            texts.socialReturnToApp().toHtmlEscaped() + "</p></body></html>")
        .toUtf8();
}

// The token endpoint of the development stand-in shares the backend's address and certificate; a
// provider's own endpoint is checked as the system checks any site.
QStringList pinsFor(const QUrl& endpoint) {
    // A missing port counts as 443 on both sides, so an address with an explicit 443 matches one
    // without a port. A different host or port gets an empty pin list.
    const AppConfig& config = AppConfig::instance();
    const QUrl api(config.apiBaseUrl);
    return endpoint.host() == api.host() && endpoint.port(443) == api.port(443) ? config.certSha256Pins
                                                                                : QStringList();
}

// An identity token is three parts joined by dots, and the claims are the JSON object in the
// middle one. Nothing is returned when the shape, the encoding or the JSON is wrong.
std::optional<json> claimsOf(const QString& idToken) {
    const QStringList parts = idToken.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // Without the abort flag Qt would skip invalid characters and decode what is left.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // object test below rejects.
    json claims = json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
    if (!claims.is_object())
        return std::nullopt;
    return claims;
}

} // namespace

SocialAuthService::SocialAuthService(std::shared_ptr<AuthRepository> repository, Options options)
    : repository_(std::move(repository))
    , options_(std::move(options)) {}

SocialAuthService::~SocialAuthService() = default;

bool SocialAuthService::openInSystemBrowser(const QUrl& url) {
    if (QDesktopServices::openUrl(url))
        return true;
    // A platform without desktop services (offscreen, for one) still honours $BROWSER as xdg-open does:
    // the first of its colon-separated commands, the address in place of a "%s" or after the command.
    const QString browser = qEnvironmentVariable("BROWSER").section(u':', 0, 0);
    // With $BROWSER set to "viewer --tab %s:other", the first entry splits into "viewer", "--tab"
    // and "%s", and the address then replaces the last of these.
    QStringList command = QProcess::splitCommand(browser.isEmpty() ? QStringLiteral("xdg-open") : browser);
    const QString address = QString::fromUtf8(url.toEncoded());
    // Happens when the chosen entry holds nothing but spaces.
    if (command.isEmpty())
        return false;
    const qsizetype placeholder = command.indexOf(QStringLiteral("%s"));
    if (placeholder >= 0)
        command[placeholder] = address;
    else
        command << address;
    const QString program = command.takeFirst();
    // The arguments go to the program as a list and not through a shell, so an "&" in the address
    // needs no quoting. True means only that the program started.
    return QProcess::startDetached(program, command);
}

// A provider is offered only when the backend and the local configuration both have it;
// googleServerClientId passes through unchanged.
QCoro::Task<SocialProviders> SocialAuthService::providers() {
    SocialProviders offered = co_await repository_->socialProviders();
    offered.google = offered.google && options_.google.configured();
    offered.apple = offered.apple && options_.apple.configured();
    co_return offered;
}

QCoro::Task<SocialAuthService::Outcome> SocialAuthService::signInWithGoogle() {
    return signIn(options_.google, QStringLiteral("google"), QStringLiteral("Google"));
}

QCoro::Task<SocialAuthService::Outcome> SocialAuthService::signInWithApple() {
    return signIn(options_.apple, QStringLiteral("apple"), QStringLiteral("Apple"));
}

// Works only during the wait for the browser. Once signIn has cleared waiting_, this does nothing
// and the token exchange runs to its end.
void SocialAuthService::cancel() {
    if (waiting_)
        waiting_->abandon();
}

QCoro::Task<Either<Failure, std::monostate>> SocialAuthService::setPassword(QString password) {
    return repository_->setPassword(std::move(password));
}

// The parameters are taken by value because the coroutine uses them after its waits, when the
// caller's own objects may be gone.
QCoro::Task<SocialAuthService::Outcome> SocialAuthService::signIn(OAuthClientConfig client, QString provider,
                                                                  QString providerName) {
    const QString failedPrefix = providerName + QStringLiteral(" sign-in failed: ");
    if (!client.configured())
        co_return left(Failure(AuthFailure(providerName + QStringLiteral(" sign-in is not available."))));
    if (waiting_)
        co_return left(
            Failure(AuthFailure(QStringLiteral("Another sign-in is still waiting for the browser."))));

    // The page is built now, so it shows the language in use when the sign-in began.
    auto listener = std::make_unique<LoopbackRedirectListener>(returnPage());
    if (!listener->listen())
        co_return left(
            Failure(AuthFailure(failedPrefix + QStringLiteral("no local port to receive the answer."))));
    // Only a guarded pointer: the listener belongs to this coroutine, and waiting_ turns null by
    // itself if the listener is destroyed.
    waiting_ = listener.get();

    // The verifier stays here until the token request; the browser sees only its hash. The
    // provider hashes the verifier it gets later and compares, which ties the code to this
    // sign-in.
    const QByteArray verifier = randomText(48);
    const QByteArray challenge = base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
    // The port leads the state, so a page between the provider and this listener knows where to hand on.
    const QString state = QString::number(listener->port()) + u'.' + QString::fromLatin1(randomText(24));
    // The state returns with the browser's answer, the nonce inside the identity token, so each of
    // the two steps is matched to this sign-in.
    const QString nonce = QString::fromLatin1(randomText(24));
    // A configured redirectUrl means the provider answers to that page, which hands on to the
    // listener; otherwise the browser comes straight to the loopback address.
    const bool handedOn = !client.redirectUrl.isEmpty();
    const QString redirectUri = handedOn ? client.redirectUrl : listener->redirectUri();

    QUrl authorize(client.authorizeUrl);
    // Starts from the configured address's own query, so parameters already in it are kept.
    QUrlQuery query(authorize);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), client.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    // Apple sends the address only to a page that receives its answer as a form.
    query.addQueryItem(QStringLiteral("scope"),
                       handedOn ? QStringLiteral("name email") : QStringLiteral("openid email"));
    if (handedOn)
        query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("form_post"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("nonce"), nonce);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // Every value percent-encoded, "+" among them, so the provider reads them as sent.
    authorize.setQuery(query.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%2B")),
                       QUrl::StrictMode);

    // Running out of time takes the same path as cancel(): the listener is abandoned and the wait
    // below ends without an answer.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, listener.get(), &LoopbackRedirectListener::abandon);
    timeout.start(options_.answerTimeout);
    qInfo().noquote() << "[SocialAuthService]" << providerName << "sign-in: waiting for the browser";
    if (!options_.openBrowser(authorize)) {
        waiting_.clear();
        co_return left(
            Failure(AuthFailure(failedPrefix + QStringLiteral("the browser could not be opened."))));
    }
    const std::optional<QUrlQuery> answer =
        co_await qCoro(listener.get(), &LoopbackRedirectListener::finished);
    // The browser's part is over. Clearing waiting_ before the token exchange lets another sign-in
    // begin while this one finishes.
    timeout.stop();
    waiting_.clear();
    listener.reset();

    if (!answer) {
        qInfo().noquote() << "[SocialAuthService]" << providerName << "sign-in cancelled";
        co_return right(std::optional<SocialSignIn>());
    }
    // Checked before error and code are read, so an answer with a foreign state cannot even count
    // as a cancellation.
    if (answer->queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state) {
        qWarning().noquote() << "[SocialAuthService] refused an answer that does not belong to this sign-in";
        co_return left(Failure(
            AuthFailure(failedPrefix + QStringLiteral("the answer did not belong to this sign-in."))));
    }
    const QString error = answer->queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    // The user declined on the provider's page; this ends like cancel(), with an empty result and
    // no failure.
    if (error == QLatin1String("access_denied") || error == QLatin1String("user_cancelled_authorize"))
        co_return right(std::optional<SocialSignIn>());
    const QString code = answer->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // An answer with error "server_error" gives "Google sign-in failed: server_error"; one with
    // neither error nor code ends in "no code".
    if (!error.isEmpty() || code.isEmpty())
        co_return left(
            Failure(AuthFailure(failedPrefix + (error.isEmpty() ? QStringLiteral("no code") : error))));

    QUrlQuery form;
    // Values are percent-encoded by hand because a form reads "+" as a space: a code "4/a+b" is
    // sent as "4%2Fa%2Bb". OAuth requires the redirect_uri to be the same one the authorisation
    // request named.
    for (const auto& [name, value] :
         {std::pair{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
          {QStringLiteral("code"), code},
          {QStringLiteral("redirect_uri"), redirectUri},
          {QStringLiteral("client_id"), client.clientId},
          {QStringLiteral("code_verifier"), QString::fromLatin1(verifier)}})
        form.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    HttpRequest request{.method = "POST", .path = client.tokenUrl};
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.headers.set("Accept", "application/json");
    request.body = form.query(QUrl::FullyEncoded).toUtf8();
    // The answer timer is already stopped, so these limits bound the token exchange.
    request.connectTimeout = std::chrono::seconds(15);
    request.receiveTimeout = std::chrono::seconds(30);

    QString idToken;
    // Kept and mapped after the try block, so a network fault reaches the caller as a Failure and
    // not as an exception.
    std::exception_ptr transportError;
    try {
        PinningTransport transport(pinsFor(QUrl(client.tokenUrl)));
        const HttpResponse response = co_await transport.fetch(std::move(request));
        // Any other answer leaves idToken empty, which is reported below; only the status is
        // logged, not the body.
        if (response.status == 200 && response.data.is_object() && response.data.contains("id_token") &&
            response.data["id_token"].is_string())
            idToken = QString::fromStdString(response.data["id_token"].get<std::string>());
        else
            qWarning().noquote() << "[SocialAuthService]" << providerName << "token endpoint answered"
                                 << response.status;
    } catch (...) {
        transportError = std::current_exception();
    }
    if (transportError)
        co_return left(ApiClient::mapError(transportError));
    if (idToken.isEmpty())
        co_return left(Failure(
            AuthFailure(providerName + QStringLiteral(" sign-in did not return an identity token."))));
    // The provider copies the nonce from the authorisation request into the token, so a different
    // value means the token was issued for another request.
    const std::optional<json> claims = claimsOf(idToken);
    if (!claims || !(*claims)["nonce"].is_string() ||
        QString::fromStdString((*claims)["nonce"].get<std::string>()) != nonce) {
        qWarning().noquote() << "[SocialAuthService] refused an identity token made for another sign-in";
        co_return left(Failure(AuthFailure(
            failedPrefix + QStringLiteral("the identity token did not belong to this sign-in."))));
    }

    const Either<Failure, SocialSignIn> signedIn = co_await repository_->oauthLogin(idToken, provider);
    // A finished sign-in is wrapped in a filled optional, because an empty one means the user
    // cancelled. Both lambdas name Outcome as their return type so that fold gets the same type
    // from either.
    co_return signedIn.fold([](const Failure& failure) -> Outcome { return left(failure); },
                            [](const SocialSignIn& done) -> Outcome { return right(std::optional(done)); });
}

} // namespace kestrow
