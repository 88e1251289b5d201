#include "LogMask.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// Objects and lists under these names are walked, so their own members are judged one by one.
const QSet<QString> kShown{// The backend's error answers.
                           "statusCode", "message", "error",
                           // Ids that grant nothing by themselves.
                           "id", "connectionId", "nodeId", "entryNodeId", "preferredNodeId",
                           // What a node or a connection is, and the list that wraps records.
                           "data", "node", "name", "nodeName", "country", "nodeCountry", "countryName",
                           "city", "protocol", "preferredProtocol", "supportedProtocols", "multiHop",
                           "status", "startedAt", "createdAt", "deviceOs", "tags", "isFeatured",
                           "isDedicated", "finalScore", "currentConnections", "maxConnections"};

void mask(json& value) {
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (shownInLog(QString::fromStdString(name)))
                mask(member);
            else
                member = kLogMask.toStdString();
        }
    } else if (value.is_array()) {
        for (json& item : value)
            mask(item);
    }
}

} // namespace

bool shownInLog(const QString& name) {
    return kShown.contains(name);
}

QString maskedForLog(const QByteArray& body) {
    json parsed = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return QString::fromUtf8(body);
    mask(parsed);
    return QString::fromStdString(parsed.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace kestrow
