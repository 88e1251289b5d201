// How the chat places its messages in time: which message opens a new day, the day's heading and the
// time under a bubble. Times are compared and shown in local time.
#pragma once

#include "ChatMessage.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace kestrow::chattimeline {

// A dated message opens a day when it is the first, follows an undated one, or falls on another local
// calendar day than the one before it; an undated message never does.
bool opensDay(const QList<ChatMessage>& messages, qsizetype index);

// What the two nearest days are called in the reader's language.
struct RecentDayNames {
    QString today;
    QString yesterday;
};

// Today's or yesterday's name, else "Dec 31", with ", 2024" when the year is not today's.
QString dayHeading(QDate day, QDate today, const RecentDayNames& names);

// 12-hour clock: "12:07 AM", "2:05 PM".
QString clockTime(QTime time);

} // namespace kestrow::chattimeline
