// The error records on disk: a message goes out at most once an hour, also across restarts; the file
// stays within its size, keeping the newest records; damaged lines neither count nor spoil the next record;
// and the file is the user's alone, where the XDG rules put it.
#include "core/diagnostics/ErrorRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using kestrow::ErrorRecords;
using json = nlohmann::ordered_json;

namespace {

// The tests pass every time in themselves, counted from this instant, so the hour's limits can be
// hit to the second without waiting.
const QDateTime kNow = QDateTime::fromString("2026-12-15T05:00:00.000Z", Qt::ISODateWithMs);
const QString kMessage = QStringLiteral("connect failed: Service unavailable");

// Builds a line as an earlier run would have left it, with the members in the order that
// aRecordSaysWhenWhatAndWhere() expects.
QByteArray recordLine(const QDateTime& time, const QString& message, bool sent) {
    return QByteArray::fromStdString(json{
               {"time", time.toString(Qt::ISODateWithMs).toStdString()},
               {"message", message.toStdString()},
               {"reason", "vpn-connect http503"},
               {"sent", sent}}.dump()) +
           '\n';
}

void writeRaw(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A closing newline leaves an empty last piece, which is dropped: "a\nb\n" gives two lines. A last
// line cut short still counts, and a file that can't be opened gives none.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// With exceptions turned off, damaged text yields a discarded value, for which is_object() is
// false.
json parsed(const QByteArray& line) {
    return json::parse(line.constBegin(), line.constEnd(), nullptr, false);
}

} // namespace

class ErrorRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so each starts in an empty folder; replacing the
    // pointer deletes the one before.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    // What an earlier run left in the file decides whether the same message goes out now.
    void aMessageGoesOutOnceAnHour_data() {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<bool>("sent");
        QTest::newRow("nothing before") << QByteArray() << true;
        // With the next row this pins the limit: at 3599 seconds the message is held back, at 3600
        // it goes out.
        QTest::newRow("sent just under an hour ago")
            << recordLine(kNow.addSecs(-3599), kMessage, true) << false;
        QTest::newRow("sent an hour ago") << recordLine(kNow.addSecs(-3600), kMessage, true) << true;
        // Only a record marked as sent starts the hour; one that was merely kept holds nothing
        // back.
        QTest::newRow("kept but not sent") << recordLine(kNow.addSecs(-60), kMessage, false) << true;
        QTest::newRow("another message sent") << recordLine(kNow.addSecs(-60), kMessage + "!", true) << true;
        // The age here is -600 seconds. A bare "less than 3600" test would hold the message back
        // until the clock had caught up and another hour had passed.
        QTest::newRow("sent, later than now (clock set back)")
            << recordLine(kNow.addSecs(600), kMessage, true) << true;
        // The latest send decides: 7200 seconds ago would let the message out, 120 seconds ago
        // does not.
        QTest::newRow("sent twice, the last time recently")
            << recordLine(kNow.addSecs(-7200), kMessage, true) +
                   recordLine(kNow.addSecs(-120), kMessage, true)
            << false;
        // Dropping three characters takes the newline, the brace and the final "e", so the line
        // ends in "tru" and no longer parses; the send it told of does not count.
        QTest::newRow("sent, in a line cut short")
            << recordLine(kNow.addSecs(-60), kMessage, true).chopped(3) + '\n'
            << true;
    }
    void aMessageGoesOutOnceAnHour() {
        QFETCH(QByteArray, earlier);
        QFETCH(bool, sent);
        const QString path = dir_->filePath("errors.jsonl");
        // With nothing earlier, no file is written, so add() has to create it.
        if (!earlier.isEmpty())
            writeRaw(path, earlier);
        ErrorRecords records(path);
        QCOMPARE(records.add(kMessage, "vpn-connect http503", kNow), sent);
        // Kept either way, with the answer given.
        const json last = parsed(linesOf(path).last());
        QVERIFY(last["message"] == kMessage.toStdString());
        QVERIFY(last["sent"] == sent);
    }

    void withinOneRunTheHourCountsFromTheLastSend() {
        ErrorRecords records(dir_->filePath("errors.jsonl"));
        QVERIFY(records.add(kMessage, "vpn-connect http503", kNow));
        // The reason differs but the message is the same, and the message alone decides.
        QVERIFY(!records.add(kMessage, "vpn-watchdog", kNow.addSecs(1)));
        QVERIFY(records.add("connect watchdog timeout", "vpn-watchdog", kNow.addSecs(2)));
        // Refused, but neither this attempt nor the one at 1 second moves the start of the hour:
        // it still runs from the send at 0, so 3600 goes out.
        QVERIFY(!records.add(kMessage, "vpn-connect http503", kNow.addSecs(3599)));
        QVERIFY(records.add(kMessage, "vpn-connect http503", kNow.addSecs(3600)));
        QVERIFY(!records.add(kMessage, "vpn-connect http503", kNow.addSecs(3601)));

        // A restart reads what this run sent.
        ErrorRecords restarted(dir_->filePath("errors.jsonl"));
        // 100 seconds after the send at 3600, which the new object can know only from the file.
        QVERIFY(!restarted.add(kMessage, "vpn-connect http503", kNow.addSecs(3700)));
        // Six calls in the first run and one after the restart: refused messages are written too.
        QCOMPARE(linesOf(dir_->filePath("errors.jsonl")).size(), 7);
    }

    void aRecordSaysWhenWhatAndWhere() {
        // Neither of the two folders exists yet, so they have to be created along the way.
        const QString path = dir_->filePath("state/kestrow-vpn/errors.jsonl");
        ErrorRecords records(path);
        // Longer than kTextLimit, so the expected record holds only that many characters.
        const QString longMessage = QString(3000, u'x');
        QVERIFY(records.add(longMessage, "vpn-connect http503", kNow));
        const QList<QByteArray> lines = linesOf(path);
        QCOMPARE(lines.size(), 1);
        const json record = parsed(lines.first());
        // Comparing the dumps also pins the order of the members and rules out any extra one.
        QCOMPARE(QString::fromStdString(record.dump()),
                 QString::fromStdString(json{
                     {"time", "2026-12-15T05:00:00.000Z"},
                     {"message", std::string(ErrorRecords::kTextLimit, 'x')},
                     {"reason", "vpn-connect http503"},
                     {"sent", true}}.dump()));
        // The whole message's first part is the message that counts.
        QVERIFY(!records.add(longMessage + "y", "vpn-connect http503", kNow.addSecs(1)));
        // Neither the group nor other users may hold a read or write right on the file.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE((QFileInfo(path).permissions() & others).toInt(), 0);
    }

    void theFileStaysWithinItsBoundKeepingTheNewest() {
        const QString path = dir_->filePath("errors.jsonl");
        const qint64 bound = 2000;
        ErrorRecords records(path, bound);
        for (int i = 0; i < 100; ++i) {
            // Each message is different, so none is held back by the hour.
            records.add(QStringLiteral("error number %1").arg(i), "platform", kNow.addSecs(i));
            // Checked after every add, because the file must not exceed the bound even between two
            // trims.
            QVERIFY2(QFileInfo(path).size() <= bound, qPrintable(QString::number(i)));
        }
        const QList<QByteArray> lines = linesOf(path);
        QVERIFY(lines.size() > 5);
        // Oldest first, the last one added last, none missing in between.
        for (int i = 0; i < lines.size(); ++i) {
            const json record = parsed(lines[i]);
            QVERIFY2(record.is_object(), lines[i].constData());
            // The last line must be number 99, so with 20 lines left the first is 80 and line i is
            // 80 + i.
            QCOMPARE(QString::fromStdString(record["message"].get<std::string>()),
                     QStringLiteral("error number %1").arg(100 - lines.size() + i));
        }
        // Trimmed to make room, not to nothing: more than a quarter of the bound stays.
        QVERIFY(QFileInfo(path).size() > bound / 4);
    }

    void damagedLinesAreSkippedAndGoWhenTrimmed() {
        const QString path = dir_->filePath("errors.jsonl");
        // A good record ahead of the damage; it must still be read, and must survive the trim
        // unchanged.
        const QByteArray kept = recordLine(kNow.addSecs(-60), "earlier error", true);
        const QByteArray damaged =
            "not json at all\n[1, 2]\n"
            "{\"time\": \"yesterday\", \"message\": \"x\", \"reason\": \"y\", \"sent\": true}\n"
            "{\"message\": \"no time\"}\n" +
            QByteArray(1000, '#') + '\n';
        // Ends with 40 bytes of a record and no newline, as a write broken off would. A new record
        // appended straight to it would become unreadable as well.
        writeRaw(path, kept + damaged + recordLine(kNow.addSecs(-30), kMessage, true).left(40));

        ErrorRecords records(path);
        // The broken-off line held this very message, sent 30 seconds ago, but it does not count.
        QVERIFY(records.add(kMessage, "vpn-connect http503", kNow));
        QList<QByteArray> lines = linesOf(path);
        // The line cut short stays apart from the new record.
        QCOMPARE(lines.size(), 8);
        QVERIFY(parsed(lines.last())["message"] == kMessage.toStdString());
        // Held back because the good record from 60 seconds ago was read despite the damage after
        // it. The refused message is written as well, which matters for the count below.
        QVERIFY(!records.add("earlier error", "platform", kNow));

        // A bound the file is already past, half of which holds every readable record: only those stay.
        ErrorRecords trimming(path, QFileInfo(path).size());
        // The bound equals the file's present size, so one more record does not fit and a trim is
        // forced.
        QVERIFY(trimming.add("third error", "platform", kNow.addSecs(1)));
        lines = linesOf(path);
        // The record kept from before, the one added first, the refused one and the new one; the
        // damaged lines are gone.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first() + '\n', kept);
        for (const QByteArray& line : lines)
            QVERIFY2(parsed(line).is_object(), line.constData());
    }

    void clearRemovesTheFileAndTheMemory() {
        const QString path = dir_->filePath("errors.jsonl");
        ErrorRecords records(path);
        QVERIFY(records.add(kMessage, "vpn-connect http503", kNow));
        records.clear();
        QVERIFY(!QFileInfo::exists(path));
        // One second after a send this would be refused, so it shows that clear() also forgets
        // what the object held in memory.
        QVERIFY(records.add(kMessage, "vpn-connect http503", kNow.addSecs(1)));
        QVERIFY(QFileInfo::exists(path));
    }

    void theFileIsUnderTheStateFolder_data() {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/var/tmp/state") << "/var/tmp/state/kestrow-vpn/errors.jsonl";
        QTest::newRow("unset") << QByteArray() << "/home/ana/.local/state/kestrow-vpn/errors.jsonl";
        QTest::newRow("relative, so ignored")
            << QByteArray("state") << "/home/ana/.local/state/kestrow-vpn/errors.jsonl";
    }
    void theFileIsUnderTheStateFolder() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        // A fixed home folder makes the expected paths the same on every machine.
        qputenv("HOME", "/home/ana");
        // The data row without a value stands for a variable that is not set at all.
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        QCOMPARE(ErrorRecords::defaultFilePath(), expected);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(ErrorRecordsTest)
#include "ErrorRecordsTest.moc"
