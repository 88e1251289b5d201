// One HTTP request as it travels through a client's interceptors to the transport.
//
// The body is kept as the exact bytes that will be sent, so whatever hashes it (the request signature)
// sees byte for byte what the server receives.
#pragma once

#include "CancelToken.h"
#include "HttpHeaders.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

using QueryParameters = QList<QPair<QString, QString>>;

struct HttpRequest {
    QByteArray method;
    // Empty, or the prefix of a relative path; an absolute URL in path ignores it.
    QString baseUrl;
    QString path;
    QueryParameters query;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::shared_ptr<CancelToken> cancelToken;

    QUrl url() const;

    // Compact JSON text, members in insertion order: the form every body is sent in.
    static QByteArray encodeJson(const nlohmann::ordered_json& value);
};

} // namespace kestrow
