/*
 * Logs traffic as it passes and hands requests and errors on unchanged. The three hooks share the
 * helpers below, which mask secrets by header name or query parameter name, while bodies go
 * through maskedForLog() and only when logBodies_ is set.
 */
#include "LoggingInterceptor.h"

#include "core/network/LogMask.h"

#include <QDebug>

namespace kestrow {

namespace {

QString headerLines(const HttpHeaders& headers) {
    QStringList lines;
    for (const auto& [name, value] : headers.entries()) {
        // HTTP header names ignore case, so "authorization" must be caught as well. The mask
        // replaces the whole value, scheme word included.
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                            name.compare("Cookie", Qt::CaseInsensitive) == 0 ||
                            name.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
        lines << QString::fromLatin1(name) + QStringLiteral(": ") +
                     (secret ? kLogMask : QString::fromLatin1(value));
    }
    return lines.join(QStringLiteral(", "));
}

// The full URL with the values of the query parameters the log may not show masked.
QString loggedUrl(HttpRequest request) {
    // The request was taken by value, so masking changes this copy and not the request about to be
    // sent.
    for (auto& [name, value] : request.query) {
        if (!shownInLog(name))
            value = kLogMask;
    }
    return request.url().toString();
}

} // namespace

LoggingInterceptor::LoggingInterceptor(bool logBodies)
    : logBodies_(logBodies) {}

QCoro::Task<Interceptor::RequestStep> LoggingInterceptor::onRequest(HttpRequest request) {
    // Shows the request as it stands at this point of the chain; headers added by a later
    // interceptor are not in it. noquote() keeps Qt from quoting and escaping the text.
    qDebug().noquote() << "[ApiClient] -->" << request.method << loggedUrl(request);
    qDebug().noquote() << "[ApiClient] headers:" << headerLines(request.headers);
    if (logBodies_ && request.body)
        qDebug().noquote() << "[ApiClient] body:" << maskedForLog(*request.body);
    co_return request;
}

void LoggingInterceptor::onResponse(const HttpResponse& response) {
    qDebug().noquote() << "[ApiClient] <--" << response.status << loggedUrl(response.request);
    qDebug().noquote() << "[ApiClient] headers:" << headerLines(response.headers);
    if (logBodies_)
        qDebug().noquote() << "[ApiClient] body:" << maskedForLog(response.rawBody);
}

QCoro::Task<Interceptor::ErrorStep> LoggingInterceptor::onError(HttpError error) {
    const auto& response = error.response();
    // The kind is written as its enumerator's number. A time-out, for one, has no status to show
    // and logs "no response".
    qDebug().noquote() << "[ApiClient] <-- error" << int(error.kind()) << loggedUrl(error.request())
                       << (response ? QString::number(response->status) : QStringLiteral("no response"))
                       << error.message();
    if (logBodies_ && response)
        qDebug().noquote() << "[ApiClient] body:" << maskedForLog(response->rawBody);
    co_return error;
}

} // namespace kestrow
