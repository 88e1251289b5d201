#include "LoggingInterceptor.h"

#include <QDebug>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

const QByteArray kMask = QByteArrayLiteral("***");

bool isSecretName(const std::string& name) {
    const QString lower = QString::fromStdString(name).toLower();
    for (const char* word : {"password", "token", "secret", "code", "authorization"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

void maskSecrets(json& value) {
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (isSecretName(name) && !member.is_null())
                member = kMask.toStdString();
            else
                maskSecrets(member);
        }
    } else if (value.is_array()) {
        for (json& item : value)
            maskSecrets(item);
    }
}

QString headerLines(const HttpHeaders& headers) {
    QStringList lines;
    for (const auto& [name, value] : headers.entries()) {
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                            name.compare("Cookie", Qt::CaseInsensitive) == 0 ||
                            name.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
        lines << QString::fromLatin1(name) + QStringLiteral(": ") +
                     QString::fromLatin1(secret ? kMask : value);
    }
    return lines.join(QStringLiteral(", "));
}

// The full URL with the values of secret query parameters masked.
QString loggedUrl(HttpRequest request) {
    for (auto& [name, value] : request.query) {
        if (isSecretName(name.toStdString()))
            value = QString::fromLatin1(kMask);
    }
    return request.url().toString();
}

} // namespace

LoggingInterceptor::LoggingInterceptor(bool logBodies)
    : logBodies_(logBodies) {}

QString LoggingInterceptor::maskedBody(const QByteArray& body) {
    json parsed = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return QString::fromUtf8(body);
    maskSecrets(parsed);
    return QString::fromStdString(parsed.dump(-1, ' ', false, json::error_handler_t::replace));
}

QCoro::Task<Interceptor::RequestStep> LoggingInterceptor::onRequest(HttpRequest request) {
    qDebug().noquote() << "[ApiClient] -->" << request.method << loggedUrl(request);
    qDebug().noquote() << "[ApiClient] headers:" << headerLines(request.headers);
    if (logBodies_ && request.body)
        qDebug().noquote() << "[ApiClient] body:" << maskedBody(*request.body);
    co_return request;
}

void LoggingInterceptor::onResponse(const HttpResponse& response) {
    qDebug().noquote() << "[ApiClient] <--" << response.status << loggedUrl(response.request);
    qDebug().noquote() << "[ApiClient] headers:" << headerLines(response.headers);
    if (logBodies_)
        qDebug().noquote() << "[ApiClient] body:" << maskedBody(response.rawBody);
}

QCoro::Task<Interceptor::ErrorStep> LoggingInterceptor::onError(HttpError error) {
    const auto& response = error.response();
    qDebug().noquote() << "[ApiClient] <-- error" << int(error.kind()) << loggedUrl(error.request())
                       << (response ? QString::number(response->status) : QStringLiteral("no response"))
                       << error.message();
    if (logBodies_ && response)
        qDebug().noquote() << "[ApiClient] body:" << maskedBody(response->rawBody);
    co_return error;
}

} // namespace kestrow
