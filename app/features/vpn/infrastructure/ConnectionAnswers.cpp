#include "ConnectionAnswers.h"

#include "core/utils/JsonReader.h"

#include <QRegularExpression>

namespace kestrow {

using json = nlohmann::ordered_json;

ConnectionGrant grantFromJson(const json& answer) {
    const JsonReader grant(answer, "a connect grant");
    QString connectionId = grant.requiredText("connectionId");
    const QString nodeId = grant.requiredText("nodeId");
    const QString nodeName = grant.requiredText("nodeName");
    const QString nodeCountry = grant.requiredText("nodeCountry");
    const QString protocol = grant.requiredText("protocol");
    return ConnectionGrant{.connectionId = std::move(connectionId),
                           .node = VpnNode({.id = nodeId,
                                            .name = nodeName,
                                            .country = nodeCountry,
                                            .countryName = nodeCountry,
                                            .protocol = protocol}),
                           .terms = answer};
}

RecordedConnection recordedConnectionFromJson(const json& answer) {
    const JsonReader record(answer, "the active connection");
    const JsonReader node = record.lenientObject("node", "the active connection's node");
    std::optional<QDateTime> startedAt;
    if (const QString text = record.lenientText("startedAt").value_or(QString()); !text.isEmpty()) {
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (parsed.isValid())
            startedAt = parsed;
    }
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

std::optional<QString> staleConnectionIdIn(const json& body) {
    QString message;
    if (body.is_object()) {
        const auto nested = body.find("error");
        if (nested != body.end() && nested->is_object() && nested->contains("message"))
            message = jsonAsText((*nested)["message"]);
        else
            message = body.contains("message") ? jsonAsText(body["message"]) : QStringLiteral("null");
    } else {
        message = jsonAsText(body);
    }
    if (!message.toLower().contains(QStringLiteral("already connected")))
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("connection ([0-9a-fA-F-]{8,})"));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace kestrow
