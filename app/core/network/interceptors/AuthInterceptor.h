// Attaches the stored access token to every request, renews it shortly before it expires, and on a 401
// renews it and replays the request once. A keychain that cannot be read sends the request without a token.
//
// Renewal is single-flight: however many requests need a new token at the same moment, one call to
// /auth/refresh is made and all of them wait for its result. A failed renewal deletes nothing; the
// request then fails with its own first error.
#pragma once

#include "core/network/HttpClient.h"
#include "core/network/Interceptor.h"
#include "core/utils/SharedResult.h"

#include <memory>

namespace kestrow {

class SecureStorage;

class AuthInterceptor : public Interceptor {
public:
    // refreshClient signs but does not authorise; refreshUrl is the absolute URL of /auth/refresh.
    AuthInterceptor(std::shared_ptr<SecureStorage> storage, HttpClient& refreshClient, QString refreshUrl);

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override;
    QCoro::Task<ErrorStep> onError(HttpError error) override;

    // True when the token is a JWT whose "exp" lies less than 60 s after nowSecs (or before it).
    static bool isTokenExpiringSoon(const QString& token, qint64 nowSecs);

private:
    using Renewal = SharedResult<std::optional<QString>>;

    std::shared_ptr<Renewal> tryRefresh();
    QCoro::Task<> runRefresh(std::shared_ptr<Renewal> renewal);
    QCoro::Task<std::optional<QString>> doRefresh();

    std::shared_ptr<SecureStorage> storage_;
    HttpClient& refreshClient_;
    QString refreshUrl_;
    // The renewal in flight, shared by everyone waiting for it; empty at rest.
    std::shared_ptr<Renewal> refreshing_;
};

} // namespace kestrow
