// Stamps every request with a timestamp and an HMAC-SHA256 signature over the request line and body, so
// the backend can tell this application's requests from forged ones.
//
// String to sign: timestamp (ms since the epoch), method, URL path as sent (base path included, query
// excluded) and the SHA-256 hex of the body bytes, joined by line feeds. The key is the UTF-8 bytes of
// the key text, not its hex decoding.
#pragma once

#include "core/network/Interceptor.h"

#include <functional>

namespace kestrow {

class SigningInterceptor : public Interceptor {
public:
    using Clock = std::function<qint64()>;

    explicit SigningInterceptor(QString signingSecret, Clock nowMs = {});

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override;

    static QByteArray stringToSign(const QByteArray& timestamp, const HttpRequest& request);

private:
    QByteArray key_;
    Clock nowMs_;
};

} // namespace kestrow
