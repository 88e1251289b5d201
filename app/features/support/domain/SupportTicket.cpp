/*
 * Reads support tickets from JSON whose member names and outer shape may vary. Nothing in this
 * code rejects a ticket: absent members fall back to empty text or the field's default.
 */
#include "SupportTicket.h"

#include "core/utils/JsonReader.h"

#include <initializer_list>
#include <optional>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// The first of the keys whose member is there and not null, as text.
std::optional<QString> firstText(const json& object, std::initializer_list<const char*> keys) {
    // The order of keys is the order of preference. A member holding an empty text counts as
    // found, so later keys are not tried.
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found != object.end() && !found->is_null())
            return jsonAsText(*found);
    }
    return std::nullopt;
}

} // namespace

SupportTicket SupportTicket::fromJson(const json& object) {
    SupportTicket ticket;
    if (!object.is_object())
        return ticket;
    ticket.id = firstText(object, {"id"}).value_or(QString());
    ticket.subject = firstText(object, {"subject"}).value_or(QString());
    ticket.status = firstText(object, {"status"}).value_or(ticket.status);
    // With no "description" but both "message" and "text" present, "message" is used.
    ticket.description = firstText(object, {"description", "message", "text"}).value_or(QString());
    ticket.resolutionNote = firstText(object, {"resolutionNote", "resolution_note"}).value_or(QString());
    return ticket;
}

QList<SupportTicket> SupportTicket::listFromJson(const json& value) {
    // Accepts a bare list or an object with the list under "data". The pointer avoids copying and
    // stays valid as long as value does.
    const json* list = &value;
    if (value.is_object()) {
        const auto data = value.find("data");
        if (data == value.end())
            return {};
        list = &*data;
    }
    QList<SupportTicket> tickets;
    if (!list->is_array())
        return tickets;
    // Elements that are not objects are dropped, so [{"id": "7"}, null] yields one ticket.
    for (const json& element : *list) {
        if (element.is_object())
            tickets << fromJson(element);
    }
    return tickets;
}

} // namespace kestrow
