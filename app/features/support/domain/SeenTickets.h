// Which states of which tickets the user has opened, kept across restarts in the preference
// "support_seen_tickets" as "<id>:<status>" entries, and from that the count of tickets whose news the
// user has not looked at. A ticket seen in one state is news again once it reaches another news status.
#pragma once

#include "features/support/domain/SupportTicket.h"

#include <QStringList>

namespace kestrow {

class PreferenceStore;

class SeenTickets {
public:
    static inline const QString kPreferenceKey = QStringLiteral("support_seen_tickets");

    explicit SeenTickets(PreferenceStore& preferences);

    // The stored entries; none when nothing was stored or the value is not a list of texts.
    QStringList entries() const;
    // Adds the ticket's id and status unless that entry is there already; false when the preference could
    // not be written.
    bool markSeen(const QString& id, const QString& status);
    // The tickets in a news status whose id and status are not among the entries.
    int unseenNews(const QList<SupportTicket>& tickets) const;

    static QString entryFor(const QString& id, const QString& status);

private:
    PreferenceStore& preferences_;
};

} // namespace kestrow
