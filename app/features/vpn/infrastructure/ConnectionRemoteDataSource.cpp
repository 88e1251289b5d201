/*
 * Turns the calls about this device's connection into HTTP requests, decodes the JSON answers into
 * domain values and converts errors into the failure types callers expect. A connect goes from
 * request body to POST to decoded grant, with one detour: an answer reporting a stale record leads
 * to a delete and a second POST. The grant's fields are required, while the active record falls
 * back on defaults. Each coroutine copies the shared client pointer before its first request, so a
 * request under way does not depend on this object staying alive.
 */
#include "ConnectionRemoteDataSource.h"

#include "core/device/PlatformWord.h"
#include "core/network/ApiClient.h"
#include "core/network/LogMask.h"
#include "core/utils/JsonReader.h"

#include <QRegularExpression>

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
    // An error without a response, such as a timeout, cannot name a stale record.
    if (!error.response() || error.response()->status != 400)
        return std::nullopt;
    const json& body = error.response()->data;
    QString message;
    // A message nested under "error" wins over one at the top level. An object with neither gives
    // the text "null", which fails the phrase test below, and a body that is not an object is
    // taken as the message itself.
    if (body.is_object()) {
        const auto nested = body.find("error");
        if (nested != body.end() && nested->is_object() && nested->contains("message"))
            message = jsonAsText((*nested)["message"]);
        else
            message = body.contains("message") ? jsonAsText(body["message"]) : QStringLiteral("null");
    } else {
        message = jsonAsText(body);
    }
    // Lower case is used for this test alone; the pattern below runs on the unaltered message, so
    // the id keeps the letters the backend sent.
    if (!message.toLower().contains(QStringLiteral("already connected")))
        return std::nullopt;
    // At least eight hex digits or hyphens must follow the word: "connection 12ab34cd-01" gives
    // "12ab34cd-01", while "connection lost" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("connection ([0-9a-fA-F-]{8,})"));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

ConnectionGrant grantOf(const json& answer) {
    const JsonReader grant(answer, "a connect grant");
    QString connectionId = grant.requiredText("connectionId");
    const QString nodeId = grant.requiredText("nodeId");
    const QString nodeName = grant.requiredText("nodeName");
    const QString nodeCountry = grant.requiredText("nodeCountry");
    const QString protocol = grant.requiredText("protocol");
    // Fields not named here keep VpnNode's defaults, so this node has a score of 80 and port 443
    // whatever the answer says; the whole answer travels along in terms.
    return ConnectionGrant{.connectionId = std::move(connectionId),
                           .node = VpnNode({.id = nodeId,
                                            .name = nodeName,
                                            .country = nodeCountry,
                                            .countryName = nodeCountry,
                                            .protocol = protocol}),
                           .terms = answer};
}

RecordedConnection recordOf(const json& answer) {
    const JsonReader record(answer, "the active connection");
    const JsonReader node = record.lenientObject("node", "the active connection's node");
    std::optional<QDateTime> startedAt;
    // A start time that is absent, empty or not an ISO date leaves startedAt as none instead of
    // failing the whole record.
    if (const QString text = record.lenientText("startedAt").value_or(QString()); !text.isEmpty()) {
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (parsed.isValid())
            startedAt = parsed;
    }
    // The node's id and protocol come from the record's top level, its name and country from the
    // nested "node" object. A missing node id becomes empty text, whereas a missing record id
    // stays none.
    return RecordedConnection{
        .status = record.lenientText("status").value_or(QString()),
        .id = record.lenientText("id"),
        .node =
            VpnNode({.id = record.lenientText("nodeId").value_or(QString()),
                     .name = node.lenientText("name").value_or(QStringLiteral("VPN Server")),
                     .country = node.lenientText("country").value_or(QStringLiteral("US")),
                     .countryName = node.lenientText("countryName").value_or(QStringLiteral("United States")),
                     .protocol = record.lenientText("protocol").value_or(QStringLiteral("vless_reality"))}),
        .startedAt = startedAt};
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
    // Built once, so the repeated POST asks for exactly what the first one did.
    const json body = bodyOf(request);
    try {
        // Stays empty only after a stale-record answer, since other errors leave through the
        // rethrow; an empty response below therefore means staleId is set.
        std::optional<HttpResponse> response;
        std::optional<QString> staleId;
        try {
            response = co_await api->client().post(kConnect, body);
        } catch (const HttpError& error) {
            // C++ does not allow co_await inside a handler, so this one only notes the id and the
            // delete waits until after it.
            staleId = staleConnectionId(error);
            if (!staleId)
                throw;
        }
        if (!response) {
            // Both steps must hold a callable: an empty std::function throws bad_function_call,
            // which the outer handlers turn into ConnectFailure::other.
            steps.clearing(*staleId);
            try {
                // A failed delete is swallowed because the second POST decides the outcome.
                co_await api->client().del(recordPath(*staleId));
            } catch (...) {
            }
            co_await steps.cleared();
            // An error here is not searched for another stale id but goes straight to the outer
            // handlers, so a connect sends at most two POSTs.
            response = co_await api->client().post(kConnect, body);
        }
        co_return grantOf(response->data);
    } catch (const HttpError& error) {
        throw exchangeFailure(error);
    } catch (const std::exception& error) {
        // Covers what is not an HTTP error, such as an exception from one of the steps; only its
        // text is kept.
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
        // An answer such as JSON null means there is no record, which is a result and not an
        // error.
        if (!response.data.is_object())
            co_return std::nullopt;
        // Decoding stays inside the try so that an exception from it is mapped like a failed
        // request.
        co_return recordOf(response.data);
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

} // namespace kestrow
