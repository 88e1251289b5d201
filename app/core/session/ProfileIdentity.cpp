/*
 * Derives a user's display name, initials and avatar colour from the session's user. The initials
 * build on the display name and so share its fallbacks, while the colour depends on the e-mail
 * address alone and survives a change of name.
 */
#include "core/session/ProfileIdentity.h"

#include <QRegularExpression>
#include <QStringList>

namespace kestrow {

namespace {

QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

// The first count characters, a character being a whole code point, so that letters outside the basic
// plane are never cut in half.
QString leading(const QString& word, int count) {
    const QList<uint> codePoints = word.toUcs4();
    // The minimum keeps first within the list, so a one-letter word asked for two letters gives
    // one.
    QList<uint> kept = codePoints.first(std::min<qsizetype>(count, codePoints.size()));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// 64-bit FNV-1a over the UTF-8 bytes: fixed by its definition, unlike qHash, which is seeded per process.
quint64 fnv1a(const QByteArray& bytes) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits where char
        // is signed.
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

QString profileDisplayName(const SessionUser& user) {
    QStringList names;
    for (const QString& name : {trimmed(user.firstName), trimmed(user.lastName)}) {
        if (!name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
        return names.join(u' ');
    const QString username = trimmed(user.username);
    if (!username.isEmpty())
        return username;
    // An address without "@" is returned whole.
    return user.email.section(u'@', 0, 0);
}

QString initialsOf(const QString& displayName) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = displayName.split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return leading(parts.first(), 2).toUpper();
    // The first two words count, not the first and last: "Ana Maria Silva" gives "AM".
    return (leading(parts.at(0), 1) + leading(parts.at(1), 1)).toUpper();
}

QString profileInitials(const SessionUser& user) {
    return initialsOf(profileDisplayName(user));
}

// The order and number of colours are part of the result: changing either gives existing users
// another colour.
const QList<QColor>& avatarColors() {
    static const QList<QColor> colors{QColor::fromRgba(0xFF0EA5E9), QColor::fromRgba(0xFF7C3AED),
                                      QColor::fromRgba(0xFF059669), QColor::fromRgba(0xFFD97706),
                                      QColor::fromRgba(0xFFDC2626), QColor::fromRgba(0xFF0891B2)};
    return colors;
}

QColor profileAvatarColor(const SessionUser& user) {
    // The remainder of a division by six is 0 to 5, so the index always fits the list.
    return avatarColors().at(int(fnv1a(user.email.toUtf8()) % quint64(avatarColors().size())));
}

} // namespace kestrow
