// How a user is named and pictured wherever the interface shows who is signed in: the display name, the
// initials of the avatar and the avatar's colour.
#pragma once

#include "core/session/SessionUser.h"

#include <QColor>
#include <QList>
#include <QString>

namespace kestrow {

// The trimmed first and last names joined by one blank; without either, the trimmed user name; without
// that, the part of the e-mail address before the first "@".
QString profileDisplayName(const SessionUser& user);

// The first letters of the first two words of the display name, upper-cased; for a single word its first
// two letters; "?" when the display name is blank.
QString profileInitials(const SessionUser& user);
QString initialsOf(const QString& displayName);

// One of avatarColors(), picked by a hash of the e-mail address that is the same on every start.
QColor profileAvatarColor(const SessionUser& user);
const QList<QColor>& avatarColors();

} // namespace kestrow
