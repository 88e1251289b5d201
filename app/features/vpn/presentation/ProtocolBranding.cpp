// Protocol ids to the names the interface shows.
#include "ProtocolBranding.h"

namespace kestrow {

namespace {

const QString kNembraLabel = QStringLiteral("Nembra Protocol");
const QString kSolvaneLabel = QStringLiteral("Solvane Protocol");

} // namespace

QString ProtocolBranding::label(const QString& protocolId) {
    return isNembra(protocolId) ? kNembraLabel : kSolvaneLabel;
}

QString ProtocolBranding::nembraBadgeText() {
    return kNembraLabel.section(QLatin1Char(' '), 0, 0);
}

} // namespace kestrow
