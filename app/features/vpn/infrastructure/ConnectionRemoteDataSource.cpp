#include "ConnectionRemoteDataSource.h"

#include "ConnectionAnswers.h"
#include "core/device/PlatformWord.h"
#include "core/network/ApiClient.h"
#include "core/network/LogMask.h"

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

const QString kConnect = QStringLiteral("/connections/connect");

QString recordPath(const QString& connectionId) {
    return QStringLiteral("/connections/%1").arg(connectionId);
}

json bodyOf(const ConnectionRequest& request) {
    json body = json::object();
    body["deviceId"] = request.deviceId.toStdString();
    body["deviceOs"] = kPlatformWord;
    if (request.preferredNodeId)
        body["preferredNodeId"] = request.preferredNodeId->toStdString();
    body["supportedProtocols"] = json::array({"vless_reality", "nembra"});
    if (request.preferredProtocol)
        body["preferredProtocol"] = request.preferredProtocol->toStdString();
    if (request.multiHop)
        body["multiHop"] = true;
    return body;
}

// The id of a "… already connected … connection <id>" answer to a 400; none for anything else.
std::optional<QString> staleConnectionId(const HttpError& error) {
    if (!error.response() || error.response()->status != 400)
        return std::nullopt;
    return staleConnectionIdIn(error.response()->data);
}

const char* kindName(HttpError::Kind kind) {
    switch (kind) {
    case HttpError::Kind::ConnectTimeout:
        return "connectionTimeout";
    case HttpError::Kind::ReceiveTimeout:
        return "receiveTimeout";
    case HttpError::Kind::BadCertificate:
        return "badCertificate";
    case HttpError::Kind::BadResponse:
        return "badResponse";
    case HttpError::Kind::Cancel:
        return "cancel";
    case HttpError::Kind::ConnectionError:
        return "connectionError";
    case HttpError::Kind::Unknown:
        return "unknown";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can still
    // warn when a new kind is not handled above.
    return "unknown";
}

ConnectFailure exchangeFailure(const HttpError& error) {
    const auto& response = error.response();
    // The three-argument arg fills the placeholders in one pass, so a "%1" inside the error's
    // message is left as it is. A connect timeout with no response and a null message reads
    // "HttpError: connectionTimeout null null".
    const QStringList details{QStringLiteral("HttpError: %1 %2 %3")
                                  .arg(QString::fromLatin1(kindName(error.kind())),
                                       response ? QString::number(response->status) : QStringLiteral("null"),
                                       error.message().isNull() ? QStringLiteral("null") : error.message()),
                              QStringLiteral("response body: ") +
                                  (response ? maskedForLog(response->rawBody) : QStringLiteral("null"))};
    // mapError takes an exception pointer, so the error is wrapped in one without being thrown
    // again.
    return ConnectFailure::exchange(ApiClient::mapError(std::make_exception_ptr(error)),
                                    response ? std::optional(response->status) : std::nullopt, details);
}

} // namespace

ConnectionRemoteDataSource::ConnectionRemoteDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<ConnectionGrant> ConnectionRemoteDataSource::connect(ConnectionRequest request,
                                                                 StaleRecordSteps steps) {
    // The frame keeps the client alive whatever happens to this object while the requests are out.
    const std::shared_ptr<ApiClient> api = api_;
    const json body = bodyOf(request);
    try {
        std::optional<HttpResponse> response;
        std::optional<QString> staleId;
        try {
            response = co_await api->client().post(kConnect, body);
        } catch (const HttpError& error) {
            staleId = staleConnectionId(error);
            if (!staleId)
                throw;
        }
        if (!response) {
            steps.clearing(*staleId);
            try {
                co_await api->client().del(recordPath(*staleId));
            } catch (...) {
            }
            co_await steps.cleared();
            response = co_await api->client().post(kConnect, body);
        }
        co_return grantFromJson(response->data);
    } catch (const HttpError& error) {
        throw exchangeFailure(error);
    } catch (const std::exception& error) {
        throw ConnectFailure::other(QString::fromUtf8(error.what()));
    } catch (...) {
        throw ConnectFailure::other(QStringLiteral("unknown"));
    }
}

QCoro::Task<> ConnectionRemoteDataSource::sendHeartbeat(QString connectionId) {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        co_await api->client().post(recordPath(connectionId) + QStringLiteral("/heartbeat"));
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

QCoro::Task<> ConnectionRemoteDataSource::endConnection(QString connectionId) {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        co_await api->client().del(recordPath(connectionId));
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

QCoro::Task<std::optional<RecordedConnection>> ConnectionRemoteDataSource::activeConnection() {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        const HttpResponse response = co_await api->client().get(QStringLiteral("/connections/active"));
        if (!response.data.is_object())
            co_return std::nullopt;
        co_return recordedConnectionFromJson(response.data);
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

} // namespace kestrow
