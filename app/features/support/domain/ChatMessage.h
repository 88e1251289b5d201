// One message of the support conversation, as the backend lists it: who wrote it, the text and when.
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

struct ChatMessage {
    QString senderType = QStringLiteral("system");
    QString body;
    std::optional<QDateTime> createdAt;

    // Never fails: a member of an unexpected type is read as text, and a time that does not parse is none.
    static ChatMessage fromJson(const nlohmann::ordered_json& value);

    bool isUser() const;
    // The bot's and the system's notes, as opposed to the user's words and the team's answers.
    bool isSubtle() const;

    bool operator==(const ChatMessage&) const = default;
};

} // namespace kestrow
