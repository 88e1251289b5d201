// A blocking HTTP client for contract tests of the devserver that signs requests the way the backend
// expects, written apart from the client's own code so the two check each other.
#pragma once

#include "DevServerProcess.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow::testing {

struct HttpResult {
    int status = 0;
    QByteArray body;
    // The body parsed as JSON; null when it is not JSON.
    nlohmann::ordered_json data;
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct Session {
    QString accessToken;
    QString refreshToken;
    nlohmann::ordered_json user;
};

class SignedHttp {
public:
    explicit SignedHttp(const DevServerProcess& server);

    void setBearer(const QString& token) { bearer_ = token; }
    void clearBearer() { bearer_.clear(); }

    // Paths are relative to /api/v1 and may carry a query.
    HttpResult get(const QString& path);
    HttpResult post(const QString& path, const std::optional<nlohmann::ordered_json>& body = std::nullopt);
    HttpResult patch(const QString& path, const nlohmann::ordered_json& body);
    HttpResult del(const QString& path, const std::optional<nlohmann::ordered_json>& body = std::nullopt);

    // Anything, exactly as given: fullPath from the server's root, the body bytes as they are, signed
    // (over exactly these bytes) or not, with extra headers on top; a body is JSON unless they say otherwise.
    HttpResult send(const QByteArray& method, const QString& fullPath, const QByteArray& body, bool sign,
                    const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});
    // An /admin endpoint with the admin token.
    HttpResult admin(const QByteArray& method, const QString& path,
                     const std::optional<nlohmann::ordered_json>& body = std::nullopt);

    // Signs in and keeps the bearer token for later calls; empty on failure.
    std::optional<Session> login(const QString& email, const QString& password);

    static QByteArray signature(const QByteArray& key, const QByteArray& timestamp, const QByteArray& method,
                                const QByteArray& path, const QByteArray& body);

private:
    HttpResult api(const QByteArray& method, const QString& path,
                   const std::optional<nlohmann::ordered_json>& body);

    QString host_;
    int port_;
    bool https_;
    QByteArray key_;
    QByteArray adminToken_;
    QString bearer_;
};

} // namespace kestrow::testing
