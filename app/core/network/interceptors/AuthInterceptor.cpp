#include "AuthInterceptor.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/SecureStorage.h"
#include "core/utils/JsonReader.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

QByteArray bearer(const QString& token) {
    return "Bearer " + token.toUtf8();
}

} // namespace

AuthInterceptor::AuthInterceptor(std::shared_ptr<SecureStorage> storage, HttpClient& refreshClient,
                                 QString refreshUrl)
    : storage_(std::move(storage))
    , refreshClient_(refreshClient)
    , refreshUrl_(std::move(refreshUrl)) {}

// With exp at 1000, a time of 940 gives false and 941 gives true. A token that cannot be read, or
// whose exp is missing or not an integer, gives false: it is sent as it is, and a 401 then leads
// to the renewal.
bool AuthInterceptor::isTokenExpiringSoon(const QString& token, qint64 nowSecs) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return false;
    // JWT parts use the URL alphabet without padding, so both are restored for the strict decoder:
    // 18 characters leave a remainder of 2 and get "==", 19 get "=".
    QByteArray payload = parts[1].toLatin1().replace('-', '+').replace('_', '/');
    if (payload.size() % 4 == 2)
        payload += "==";
    else if (payload.size() % 4 == 3)
        payload += "=";
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const json claims = json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
    if (!claims.is_object())
        return false;
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number_integer())
        return false;
    return nowSecs > exp->get<qint64>() - 60;
}

QCoro::Task<Interceptor::RequestStep> AuthInterceptor::onRequest(HttpRequest request) {
    std::optional<QString> token;
    try {
        token = co_await storage_->getAccessToken();
    } catch (const SecureStorageError& error) {
        // A keychain that cannot be read has no token to give: the request goes without one, as a signed-out
        // one would, so that a sign-in still reaches the backend.
        qWarning().noquote() << "[AuthInterceptor] no token attached:" << error.what();
    }
    if (!token)
        co_return request;
    if (isTokenExpiringSoon(*token, QDateTime::currentSecsSinceEpoch())) {
        const auto renewal = tryRefresh();
        if (auto renewed = co_await *renewal)
            token = std::move(renewed);
    }
    request.headers.set("Authorization", bearer(*token));
    co_return request;
}

// Returning a response turns the failure into a success for the caller; returning the error passes
// it on.
QCoro::Task<Interceptor::ErrorStep> AuthInterceptor::onError(HttpError error) {
    if (!error.response() || error.response()->status != 401)
        co_return error;
    const auto renewal = tryRefresh();
    const std::optional<QString> renewed = co_await *renewal;
    if (!renewed)
        co_return error;

    HttpRequest replay = error.request();
    replay.headers.set("Authorization", bearer(*renewed));
    std::optional<HttpResponse> response;
    try {
        response = co_await refreshClient_.send(std::move(replay));
    } catch (...) {
        // The caller hears about the first 401, never about the replay.
    }
    if (response)
        co_return std::move(*response);
    co_return error;
}

std::shared_ptr<AuthInterceptor::Renewal> AuthInterceptor::tryRefresh() {
    if (refreshing_)
        return refreshing_;
    auto renewal = std::make_shared<Renewal>();
    // Set before the launch, because a QCoro task runs at once up to its first suspension. If the
    // renewal ended right there, setting it afterwards would leave a finished renewal in place for
    // good. For the same reason the local pointer is returned, not the member.
    refreshing_ = renewal;
    launch(runRefresh(renewal));
    return renewal;
}

QCoro::Task<> AuthInterceptor::runRefresh(std::shared_ptr<Renewal> renewal) {
    const std::optional<QString> token = co_await doRefresh();
    // Cleared before the waiters resume, so one that fails again starts a fresh renewal.
    if (refreshing_ == renewal)
        refreshing_.reset();
    renewal->set(token);
}

// Lets no exception out: runRefresh() must reach set(), or everyone waiting for the renewal would
// hang.
QCoro::Task<std::optional<QString>> AuthInterceptor::doRefresh() {
    try {
        const std::optional<QString> refreshToken = co_await storage_->getRefreshToken();
        if (!refreshToken)
            co_return std::nullopt;
        json body = json::object();
        body["refreshToken"] = refreshToken->toStdString();
        const HttpResponse response = co_await refreshClient_.post(refreshUrl_, std::move(body));
        // An answer that does not decode throws like any other error here: the renewal just fails.
        const JsonReader answer(response.data, "a token renewal");
        const QString newAccess = answer.requiredText("accessToken");
        // Rotation is the backend's choice: without a new refresh token the old one stays valid.
        const QString newRefresh = answer.optionalText("refreshToken").value_or(*refreshToken);
        // Stored before the waiters get the token, so requests that start afterwards read the new
        // one. If saving throws, the renewal counts as failed.
        co_await storage_->saveTokens(newAccess, newRefresh);
        co_return newAccess;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace kestrow
