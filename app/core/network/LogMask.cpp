#include "LogMask.h"

#include "core/utils/JsonText.h"

#include <QList>
#include <QRegularExpression>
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

struct TextRule {
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression rule(const char* pattern, QRegularExpression::PatternOptions options = {}) {
    return QRegularExpression(QString::fromLatin1(pattern), options);
}

// In this order: a named value goes whole before its parts could be taken for something else, and a URL's
// host before the user part of "user@host" could pass for an e-mail address.
const QList<TextRule>& textRules() {
    constexpr auto anyCase = QRegularExpression::CaseInsensitiveOption;
    static const QList<TextRule> rules{
        // password=…, "accessToken": "…", Authorization: Bearer …, X-Signature: …
        {rule(R"((["']?)([\w-]*(?:token|password|passwd|secret|key|signature|authorization|cookie|)"
              R"(credential)[\w-]*)\1(\s*[:=]\s*)(?:(?:bearer|basic)\s+[^\s,;&"'}\]]+|"[^"]*"|'[^']*'|)"
              R"([^\s,;&"'}\]]+))",
              anyCase),
         QStringLiteral("\\1\\2\\1\\3") + kLogMask},
        {rule(R"(\b(bearer)\s+[\w.~+/=-]+)", anyCase), QStringLiteral("\\1 ") + kLogMask},
        {rule(R"(\beyJ[\w-]+\.[\w-]+\.[\w-]*)"), kLogMask},
        {rule(R"(\b([a-z][a-z0-9+.-]*://)[^/\s?#"'<>]+)", anyCase), QStringLiteral("\\1") + kLogMask},
        {rule(R"([\w.%+-]+@[\w-]+(?:\.[\w-]+)+)"), kLogMask},
        // IPv4, with its port when there is one; not a part of a longer dotted number.
        {rule(R"((?<![\w.])(?:\d{1,3}\.){3}\d{1,3}(?::\d{1,5})?(?!\.?\w))"), kLogMask},
        // IPv6: all eight groups, or fewer around "::" (with at least one digit, so a lone "::" stays).
        {rule(R"((?<![\w:.])(?=[:0-9a-f]*[0-9a-f])(?:(?:[0-9a-f]{1,4}:){7}[0-9a-f]{1,4}|)"
              R"((?:[0-9a-f]{1,4}:)*[0-9a-f]{0,4}::(?:[0-9a-f]{1,4}(?::[0-9a-f]{1,4})*)?)(?:%\w+)?(?![\w:]))",
              anyCase),
         kLogMask},
        {rule(R"((?<![\w:-])[0-9a-f]{2}(?:[:-][0-9a-f]{2}){5}(?![\w:-]))", anyCase), kLogMask},
        // Keys and tokens without a name: random, so long and with digits, unlike words and paths.
        {rule(R"((?<![\w+/=-])(?=[a-zA-Z+/_-]*\d)[\w+/-]{32,}={0,2})"), kLogMask},
    };
    return rules;
}

} // namespace

bool shownInLog(const QString& name) {
    return kShown.contains(name);
}

QString maskedForLog(const QByteArray& body) {
    json parsed = parseJsonText(body);
    // JSON too deep to walk still holds named values, so none of it may show.
    if (parsed.is_discarded())
        return json::accept(body.constBegin(), body.constEnd()) ? kLogMask : QString::fromUtf8(body);
    mask(parsed);
    return QString::fromStdString(parsed.dump(-1, ' ', false, json::error_handler_t::replace));
}

QString maskedText(QString text) {
    for (const TextRule& textRule : textRules())
        text.replace(textRule.pattern, textRule.replacement);
    return text;
}

} // namespace kestrow
