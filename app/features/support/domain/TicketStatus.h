// How the help centre shows each status of a ticket: the chip's text (a catalogue key, or none for a
// status this client does not know, which then shows its own word), the chip's colour, and whether a
// ticket in that status brings the user news from the team.
#pragma once

#include <QString>

namespace kestrow {

struct TicketStatus {
    enum class Tone { Blue, Amber, Green, Slate };

    // Empty for an unknown status.
    QString textKey;
    Tone tone = Tone::Slate;
    bool news = false;

    static TicketStatus of(const QString& status);
    // "blue", "amber", "green" or "slate", as the screens name the colours.
    static QString toneName(Tone tone);

    bool operator==(const TicketStatus&) const = default;
};

} // namespace kestrow
