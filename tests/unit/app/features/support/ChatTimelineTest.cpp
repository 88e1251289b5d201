// Where the chat puts day headings and what the headings and bubble times read. The process runs in a
// time zone far from UTC (see the test's registration), so comparing days in UTC would show here.
#include "features/support/domain/ChatTimeline.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::chattimeline;

namespace {

// Goes through fromJson so that the parsing of the time is tested too: an empty or unreadable
// string has to give a message without a date, not an error.
ChatMessage at(const QString& isoTime) {
    return ChatMessage::fromJson(
        {{"senderType", "user"}, {"body", "x"}, {"createdAt", isoTime.toStdString()}});
}

} // namespace

class ChatTimelineTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a list of times with one flag per message, true where a heading goes above
    // it.
    void daysOpenWhereTheLocalDateChanges_data() {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QList<bool>>("opens");
        QTest::newRow("first dated message") << QStringList({"2026-12-14T09:00:00Z"}) << QList<bool>({true});
        // In Auckland these are 22:00 and 22:30 of the same evening.
        QTest::newRow("same local day shares one heading")
            << QStringList({"2026-12-14T09:00:00Z", "2026-12-14T09:30:00Z"}) << QList<bool>({true, false});
        // 22:00 and 02:00 the next morning in Auckland, though one day in UTC.
        QTest::newRow("local midnight between them")
            << QStringList({"2026-12-14T09:00:00Z", "2026-12-14T13:00:00Z"}) << QList<bool>({true, true});
        // The last message is on the same local day as the second, yet opens a day again: the
        // undated message directly before it offers no date to compare with.
        QTest::newRow("undated messages have none, the next dated one has")
            << QStringList({"", "2026-12-14T09:00:00Z", "not a date", "2026-12-14T09:30:00Z"})
            << QList<bool>({false, true, false, true});
    }
    void daysOpenWhereTheLocalDateChanges() {
        QFETCH(QStringList, times);
        QFETCH(QList<bool>, opens);
        QList<ChatMessage> messages;
        for (const QString& time : times)
            messages << at(time);
        QList<bool> actual;
        // Asks about each index separately, as the answer for a message depends on its place in
        // the list.
        for (qsizetype index = 0; index < messages.size(); ++index)
            actual << opensDay(messages, index);
        QCOMPARE(actual, opens);
    }

    // All rows are read as if today were March 1, 2026. February has 28 days that year, so the
    // 28th is yesterday. Tomorrow has no word of its own and reads as a plain date.
    void dayHeadings_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("heading");
        QTest::newRow("today") << QDate(2026, 3, 1) << "Heute";
        QTest::newRow("yesterday across a month") << QDate(2026, 2, 28) << "Gestern";
        QTest::newRow("earlier this year") << QDate(2026, 2, 27) << "Feb 27";
        QTest::newRow("last year") << QDate(2025, 12, 31) << "Dec 31, 2025";
        QTest::newRow("tomorrow") << QDate(2026, 3, 2) << "Mar 2";
    }
    void dayHeadings() {
        QFETCH(QDate, day);
        QFETCH(QString, heading);
        // The two words come from the caller, here in German, while month names stay English.
        // Passing in today's date keeps the result independent of the real clock.
        QCOMPARE(dayHeading(day, QDate(2026, 3, 1), {"Heute", "Gestern"}), heading);
    }

    // Hours 0 and 12 both read as 12, and later ones lose 12, so 14:05 becomes 2:05 PM. The hour
    // has no leading zero, the minute keeps its own.
    void clockTimes_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("just after midnight") << QTime(0, 7) << "12:07 AM";
        QTest::newRow("morning") << QTime(9, 5) << "9:05 AM";
        QTest::newRow("noon") << QTime(12, 30) << "12:30 PM";
        QTest::newRow("afternoon") << QTime(14, 5) << "2:05 PM";
        QTest::newRow("last minute") << QTime(23, 59) << "11:59 PM";
    }
    void clockTimes() {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        QCOMPARE(clockTime(time), shown);
    }
};

QTEST_GUILESS_MAIN(ChatTimelineTest)
#include "ChatTimelineTest.moc"
