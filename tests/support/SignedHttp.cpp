/*
 * Builds each request from scratch, sends it on a fresh blocking connection and turns the answer
 * into a plain result. The verb helpers go through one step that serialises the JSON body, adds
 * the API prefix and asks for a signature; admin calls skip both prefix and signature. A
 * successful login stores the token that later requests carry, so calls that need a signed-in user
 * come after it.
 */
#include "SignedHttp.h"

#include <QDateTime>
#include <QUrl>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kestrow::testing {

using json = nlohmann::ordered_json;

namespace {

QByteArray hex(const unsigned char* bytes, unsigned length) {
    return QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex();
}

} // namespace

SignedHttp::SignedHttp(const DevServerProcess& server)
    : key_(server.signingKey())
    , adminToken_(server.adminToken()) {
    const QUrl url(server.baseUrl());
    host_ = url.host();
    port_ = url.port();
    https_ = url.scheme() == "https";
}

// The signed text is four lines joined by newlines: timestamp, method, path and the hex SHA-256 of
// the body, so a GET of /api/v1/items ends with the hash of zero bytes. The text holds its own
// copy of that hash, which lets the HMAC overwrite the same digest buffer.
QByteArray SignedHttp::signature(const QByteArray& key, const QByteArray& timestamp, const QByteArray& method,
                                 const QByteArray& path, const QByteArray& body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(body.constData(), size_t(body.size()), digest, &length, EVP_sha256(), nullptr);
    const QByteArray text = timestamp + "\n" + method + "\n" + path + "\n" + hex(digest, length);
    HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(text.constData()),
         size_t(text.size()), digest, &length);
    return hex(digest, length);
}

HttpResult SignedHttp::send(const QByteArray& method, const QString& fullPath, const QByteArray& body,
                            bool sign, const QList<QPair<QByteArray, QByteArray>>& extraHeaders) {
    auto client = std::make_unique<httplib::Client>(
        QStringLiteral("%1://%2:%3").arg(https_ ? "https" : "http", host_).arg(port_).toStdString());
    // The devserver's own certificate; what the client pins is tested elsewhere.
    client->enable_server_certificate_verification(false);
    client->set_read_timeout(30, 0);

    httplib::Headers headers;
    const QByteArray path = fullPath.toUtf8();
    if (sign) {
        // One reading of the clock, in milliseconds, serves both the header and the signature; two
        // readings could differ and the signature would no longer match.
        const QByteArray timestamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        headers.emplace("X-Request-Timestamp", timestamp.toStdString());
        // The query is sent but not signed: /api/v1/items?limit=5 is signed as /api/v1/items.
        headers.emplace("X-API-Signature",
                        signature(key_, timestamp, method,
                                  path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?')), body)
                            .toStdString());
    }
    if (!bearer_.isEmpty())
        headers.emplace("Authorization", "Bearer " + bearer_.toStdString());
    // The header map allows duplicates, so an extra header is added beside one of the same name
    // set above and does not replace it.
    for (const auto& [name, value] : extraHeaders)
        headers.emplace(name.toStdString(), value.toStdString());

    httplib::Request request;
    request.method = method.toStdString();
    request.path = path.toStdString();
    request.headers = headers;
    if (!body.isEmpty()) {
        request.body = body.toStdString();
        if (!request.has_header("Content-Type"))
            request.set_header("Content-Type", "application/json");
    }
    const httplib::Result result = client->send(request);
    HttpResult answer;
    // Without a response the status stays 0 and the data null, which tells a transport failure
    // from an HTTP error.
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = QByteArray::fromStdString(result->body);
    // With exceptions turned off, a body that does not parse yields a discarded value, replaced
    // here by an ordinary null.
    answer.data = json::parse(result->body, nullptr, false);
    if (answer.data.is_discarded())
        answer.data = nullptr;
    for (const auto& [name, value] : result->headers)
        answer.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    return answer;
}

HttpResult SignedHttp::api(const QByteArray& method, const QString& path, const std::optional<json>& body) {
    // No body sends zero bytes, while a JSON null sends the four bytes of "null".
    const QByteArray bytes = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    return send(method, "/api/v1" + path, bytes, true);
}

HttpResult SignedHttp::get(const QString& path) {
    return api("GET", path, std::nullopt);
}
HttpResult SignedHttp::post(const QString& path, const std::optional<json>& body) {
    return api("POST", path, body);
}
HttpResult SignedHttp::patch(const QString& path, const json& body) {
    return api("PATCH", path, body);
}
HttpResult SignedHttp::del(const QString& path, const std::optional<json>& body) {
    return api("DELETE", path, body);
}

HttpResult SignedHttp::admin(const QByteArray& method, const QString& path, const std::optional<json>& body) {
    const QByteArray bytes = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    const QString saved = bearer_;
    // The user's token is set aside so that the request carries the admin token alone, then put
    // back for later calls.
    bearer_.clear();
    HttpResult result = send(method, path, bytes, false, {{"X-Admin-Token", adminToken_}});
    bearer_ = saved;
    return result;
}

std::optional<Session> SignedHttp::login(const QString& email, const QString& password) {
    const HttpResult result =
        post("/auth/login", json{{"identifier", email.toStdString()}, {"password", password.toStdString()}});
    // A failed login returns before the token is touched, so an earlier one stays in use. The
    // object check matters because value() throws on other JSON types; a missing key gives an
    // empty string.
    if (result.status != 200 || !result.data.is_object())
        return std::nullopt;
    Session session{QString::fromStdString(result.data.value("accessToken", "")),
                    QString::fromStdString(result.data.value("refreshToken", "")),
                    result.data.value("user", json())};
    bearer_ = session.accessToken;
    return session;
}

} // namespace kestrow::testing
