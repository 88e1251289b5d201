// How a connection's wire protocol is presented: the name the interface shows for a protocol id and the
// badge that marks stealth nodes in server lists.
#pragma once

#include <QColor>
#include <QString>

namespace kestrow {

class ProtocolBranding {
public:
    static inline const QString nembraId = QStringLiteral("nembra");

    // "Nembra Protocol" for "nembra"; every other id, known or not, is the default tunnel and reads
    // "Solvane Protocol".
    static QString label(const QString& protocolId);

    // Whether a node or connection with this protocol id runs the stealth protocol.
    static bool isNembra(const QString& protocolId) { return protocolId == nembraId; }

    // The stealth badge's text: the first word of the protocol's label, so both always agree.
    static QString nembraBadgeText();
    // The badge is outlined in this colour.
    static QColor nembraBadgeColor() { return QColor::fromRgba(0xFF8B5CF6); }
};

} // namespace kestrow
