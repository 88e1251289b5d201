/*
 * Checks texts without state beyond one compiled pattern kept between calls.
 */
#include "core/utils/Validators.h"

#include <QRegularExpression>

namespace kestrow {

bool Validators::isStrongPassword(const QString& text) {
    // Lookaheads consume nothing, so order is free: "Abcdefg1" passes, "Abcdef1" is one character
    // short.
    static const QRegularExpression strong(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d).{8,}$"));
    return strong.match(text).hasMatch();
}

bool Validators::isEmail(const QString& text) {
    return text.trimmed().contains(QLatin1Char('@'));
}

} // namespace kestrow
