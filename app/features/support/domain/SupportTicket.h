// One support ticket as the backend sends it, in the list or in its details: the members the help centre
// reads, each taken as text. A ticket without a status is an open one.
#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace kestrow {

struct SupportTicket {
    QString id;
    // Empty when the ticket has none; the screens say "(no subject)" then.
    QString subject;
    QString status = QStringLiteral("open");
    // The first present of "description", "message" and "text"; empty when none is.
    QString description;
    // The team's answer, "resolutionNote" or "resolution_note"; empty when none.
    QString resolutionNote;

    // Never fails: members of another type are read as their JSON text, null ones as absent.
    static SupportTicket fromJson(const nlohmann::ordered_json& object);
    // A list of ticket objects, or an object whose "data" is that list; anything else is an empty list.
    // Elements that are not objects are skipped.
    static QList<SupportTicket> listFromJson(const nlohmann::ordered_json& value);

    bool operator==(const SupportTicket&) const = default;
};

} // namespace kestrow
