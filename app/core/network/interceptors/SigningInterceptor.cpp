/*
 * Signs each request with an HMAC over its timestamp, method, path and body. Interceptors that run
 * later may still change headers, but a changed method, path or body would no longer match the
 * signature.
 */
#include "SigningInterceptor.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>

namespace kestrow {

SigningInterceptor::SigningInterceptor(QString signingSecret, Clock nowMs)
    : key_(signingSecret.toUtf8())
    , nowMs_(nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

// Gives, for example, "1700000000000", "POST", "/api/items" and 64 hex digits on four lines. A
// missing body hashes like an empty one.
QByteArray SigningInterceptor::stringToSign(const QByteArray& timestamp, const HttpRequest& request) {
    const QByteArray bodyHash =
        QCryptographicHash::hash(request.body.value_or(QByteArray()), QCryptographicHash::Sha256).toHex();
    return timestamp + '\n' + request.method.toUpper() + '\n' +
           request.url().path(QUrl::FullyEncoded).toUtf8() + '\n' + bodyHash;
}

QCoro::Task<Interceptor::RequestStep> SigningInterceptor::onRequest(HttpRequest request) {
    // Read once, so the header carries exactly the timestamp that was signed.
    const QByteArray timestamp = QByteArray::number(nowMs_());
    const QByteArray signature =
        QMessageAuthenticationCode::hash(stringToSign(timestamp, request), key_, QCryptographicHash::Sha256)
            .toHex();
    request.headers.set("X-Request-Timestamp", timestamp);
    request.headers.set("X-API-Signature", signature);
    co_return request;
}

} // namespace kestrow
