/*
 * Turns one JSON message into a value and sorts senders into user, subtle notes and the rest.
 * Whatever is neither user nor subtle counts as an answer from the team, which the reply count
 * relies on.
 */
#include "ChatMessage.h"

#include "core/utils/JsonReader.h"

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

std::optional<QString> textOf(const json& object, const char* key) {
    const auto found = object.find(key);
    // Missing and null are treated alike, so the caller's fallback applies to both.
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return jsonAsText(*found);
}

std::optional<QDateTime> timeOf(const json& object) {
    const auto found = object.find("createdAt");
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    // Accepts ISO times with or without milliseconds, such as "2024-05-01T10:00:00.250Z".
    const QDateTime parsed = QDateTime::fromString(
        QString::fromStdString(found->get_ref<const std::string&>()), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional(parsed) : std::nullopt;
}

} // namespace

ChatMessage ChatMessage::fromJson(const json& value) {
    ChatMessage message;
    if (!value.is_object())
        return message;
    // Without a sender the default "system" stays, so the message is subtle and never counted as a
    // reply.
    message.senderType = textOf(value, "senderType").value_or(message.senderType);
    message.body = textOf(value, "body").value_or(QString());
    message.createdAt = timeOf(value);
    return message;
}

bool ChatMessage::isUser() const {
    return senderType == QStringLiteral("user");
}

bool ChatMessage::isSubtle() const {
    return senderType == QStringLiteral("bot") || senderType == QStringLiteral("system");
}

} // namespace kestrow
