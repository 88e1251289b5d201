/*
 * Builds a conversation from the backend's JSON, leniently where a default will do and with an
 * exception where the shape is wrong. Messages and the queue position sit at the top level, while
 * status and id are members of the nested "conversation" object.
 */
#include "ChatThread.h"

#include "core/utils/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// A member of the object "conversation", as text; fallback when either is missing.
QString conversationText(const json& object, const char* name, const QString& fallback) {
    const auto conversation = object.find("conversation");
    // A "conversation" that is null or a list is handled like a missing one, so find() below runs
    // on an object only.
    if (conversation == object.end() || !conversation->is_object())
        return fallback;
    const auto member = conversation->find(name);
    if (member == conversation->end() || member->is_null())
        return fallback;
    return jsonAsText(*member);
}

} // namespace

ChatThread ChatThread::fromJson(const json& value) {
    static const json empty = json::object();
    const json& object = value.is_object() ? value : empty;
    const JsonReader reader(object, "a support conversation");

    ChatThread thread;
    const auto messages = object.find("messages");
    // A null list is an empty conversation; any other value that is not a list throws.
    if (messages != object.end() && !messages->is_null()) {
        if (!messages->is_array())
            throw JsonDecodeError("the messages of a support conversation are not a list");
        for (const json& element : *messages) {
            if (element.is_object())
                thread.messages << ChatMessage::fromJson(element);
        }
    }
    // The fallback is the field's own default, so a thread without a status stays at "bot".
    thread.status = conversationText(object, "status", thread.status);
    thread.conversationId = conversationText(object, "id", QString());
    // Clamped first: a position past the range of int would make the conversion undefined.
    const double position = reader.optionalNumber("queuePosition").value_or(0);
    // Fractions are cut toward zero: 2.9 becomes 2, and 1e12 becomes 2147483647.
    thread.queuePosition = int(std::trunc(
        std::clamp<double>(position, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    return thread;
}

} // namespace kestrow
