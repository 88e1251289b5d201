#include "ChatTimeline.h"

#include <array>

namespace kestrow::chattimeline {

namespace {

// English whatever the language, as the chat's other dates are.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Converts before taking the date: 23:30 UTC on the 1st is already the 2nd at UTC+2.
QDate localDay(const QDateTime& time) {
    return time.toLocalTime().date();
}

} // namespace

bool opensDay(const QList<ChatMessage>& messages, qsizetype index) {
    const std::optional<QDateTime>& created = messages.at(index).createdAt;
    if (!created)
        return false;
    // Has to come before the look at index - 1, which would be out of range for the first message.
    if (index == 0)
        return true;
    const std::optional<QDateTime>& previous = messages.at(index - 1).createdAt;
    return !previous || localDay(*previous) != localDay(*created);
}

QString dayHeading(QDate day, QDate today, const RecentDayNames& names) {
    const qint64 daysAgo = day.daysTo(today);
    if (daysAgo == 0)
        return names.today;
    if (daysAgo == 1)
        return names.yesterday;
    QString heading = QStringLiteral("%1 %2").arg(QLatin1String(kMonths.at(day.month() - 1))).arg(day.day());
    if (day.year() != today.year())
        heading += QStringLiteral(", %1").arg(day.year());
    return heading;
}

QString clockTime(QTime time) {
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace kestrow::chattimeline
