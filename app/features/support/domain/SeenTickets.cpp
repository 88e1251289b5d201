/*
 * Remembers opened ticket states as a list of texts in the preferences and counts the news not
 * among them. The list is read afresh on each call and not cached, so separate objects over the
 * same store agree.
 */
#include "SeenTickets.h"

#include "core/storage/PreferenceStore.h"
#include "features/support/domain/TicketStatus.h"

#include <algorithm>

namespace kestrow {

SeenTickets::SeenTickets(PreferenceStore& preferences)
    : preferences_(preferences) {}

QStringList SeenTickets::entries() const {
    return preferences_.getStringList(kPreferenceKey).value_or(QStringList());
}

bool SeenTickets::markSeen(const QString& id, const QString& status) {
    QStringList seen = entries();
    const QString entry = entryFor(id, status);
    // Already recorded is a success, and keeps duplicates out of the list.
    if (seen.contains(entry))
        return true;
    seen << entry;
    return preferences_.setStringList(kPreferenceKey, seen);
}

int SeenTickets::unseenNews(const QList<SupportTicket>& tickets) const {
    // Read once for the whole count rather than once per ticket.
    const QStringList seen = entries();
    return int(std::count_if(tickets.begin(), tickets.end(), [&seen](const SupportTicket& ticket) {
        return TicketStatus::of(ticket.status).news && !seen.contains(entryFor(ticket.id, ticket.status));
    }));
}

// Ticket "42" with status "open" gives "42:open". Writing and lookup must share this form, or
// stored entries stop matching.
QString SeenTickets::entryFor(const QString& id, const QString& status) {
    return id + QLatin1Char(':') + status;
}

} // namespace kestrow
