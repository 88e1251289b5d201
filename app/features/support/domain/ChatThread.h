// The user's one support conversation: its messages in the order received, where it stands ("bot",
// "queued", an agent's), while queued the user's place in the queue, and its id.
#pragma once

#include "ChatMessage.h"

#include <QList>
#include <nlohmann/json.hpp>

namespace kestrow {

struct ChatThread {
    QList<ChatMessage> messages;
    QString status = QStringLiteral("bot");
    int queuePosition = 0;
    // What a notification names the conversation by; empty when the backend gave none.
    QString conversationId;

    // A value that is not an object reads as an empty thread; elements of "messages" that are not objects
    // are skipped. "messages" that is not a list, or a "queuePosition" that is not a number, throws
    // JsonDecodeError.
    static ChatThread fromJson(const nlohmann::ordered_json& value);

    bool operator==(const ChatThread&) const = default;
};

} // namespace kestrow
