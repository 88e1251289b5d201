/*
 * Looks a backend status word up in a fixed table to get the chip's text key, its colour and the
 * news flag. The match is exact, so "Open" with a capital counts as unknown.
 */
#include "TicketStatus.h"

#include <QHash>

namespace kestrow {

TicketStatus TicketStatus::of(const QString& status) {
    static const QHash<QString, TicketStatus> known{
        {QStringLiteral("open"), {QStringLiteral("ticketStatusOpen"), Tone::Blue, false}},
        {QStringLiteral("in_progress"), {QStringLiteral("ticketStatusInProgress"), Tone::Amber, false}},
        {QStringLiteral("waiting_user"), {QStringLiteral("ticketStatusReplyReceived"), Tone::Green, true}},
        {QStringLiteral("resolved"), {QStringLiteral("ticketStatusResolved"), Tone::Green, true}},
        {QStringLiteral("closed"), {QStringLiteral("ticketStatusClosed"), Tone::Slate, false}},
    };
    // An unknown or empty word gets the defaults: no text key, Slate and no news, so it shares its
    // colour with "closed".
    return known.value(status, TicketStatus{});
}

QString TicketStatus::toneName(Tone tone) {
    switch (tone) {
    case Tone::Blue:
        return QStringLiteral("blue");
    case Tone::Amber:
        return QStringLiteral("amber");
    case Tone::Green:
        return QStringLiteral("green");
    case Tone::Slate:
        break;
    }
    return QStringLiteral("slate");
}

} // namespace kestrow
