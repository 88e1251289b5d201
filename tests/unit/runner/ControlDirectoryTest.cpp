// The control directory the host shares with the helper: atomic writes, requests, and the status waits
// with their early endings, which also see a status the helper writes while they wait.
#include "vpn/ControlDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

using namespace kestrow::runner;
using namespace std::chrono_literals;

namespace {

// The file closes when the function returns, so the word is on disk before a caller starts to
// wait. Truncate drops a longer older word, which would otherwise leave its tail behind the new
// one.
void writeStatus(const QTemporaryDir& dir, const QByteArray& word) {
    QFile file(dir.filePath("status"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(word);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row when
// a slot of the same name with _data exists.
class ControlDirectoryTest : public QObject {
    Q_OBJECT
private slots:
    // The column found is the value the wait returns within 300 ms. A false row passes whether the
    // wait ended early or ran out of time, as the time taken is not compared.
    void waitForStatus_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("found");
        QTest::newRow("up with a line end") << QByteArray("up\n") << "up" << true;
        QTest::newRow("blanks around") << QByteArray("  starting \r\n") << "starting" << true;
        QTest::newRow("UP is not up") << QByteArray("UP") << "up" << false;
        QTest::newRow("failed ends the wait for up") << QByteArray("failed") << "up" << false;
        QTest::newRow("down ends the wait for up") << QByteArray("down") << "up" << false;
        // The wanted word is a stage to reach, not an exact match: a host that looks too late to
        // see starting still gets true from up.
        QTest::newRow("up is past starting") << QByteArray("up") << "starting" << true;
        // Left from an earlier connect: the wait for this one's start goes on.
        QTest::newRow("failed is not past starting") << QByteArray("failed") << "starting" << false;
        // An empty status stands for no file at all, since the test writes one just for non-empty
        // content.
        QTest::newRow("missing file") << QByteArray() << "up" << false;
    }
    void waitForStatus() {
        QFETCH(QByteArray, status);
        QFETCH(QString, wanted);
        QFETCH(bool, found);
        QTemporaryDir dir;
        if (!status.isEmpty())
            writeStatus(dir, status);
        QCOMPARE(ControlDirectory(dir.path()).waitForStatus(wanted, 300ms), found);
    }

    // The helper replaces the status file (a temporary file renamed over it) while the host waits.
    void aWaitSeesTheStatusWrittenMeanwhile() {
        QTemporaryDir dir;
        writeStatus(dir, "down\n");
        std::thread helper([&dir] {
            QThread::msleep(100);
            for (const QByteArray word : {"starting\n", "up\n"}) {
                QFile next(dir.filePath("status.tmp"));
                if (next.open(QIODevice::WriteOnly)) {
                    next.write(word);
                    next.close();
                    // QFile::rename refuses to overwrite, so the old file has to go first. For a
                    // moment there is no status file, and the wait has to last through that gap.
                    QFile::remove(dir.filePath("status"));
                    QFile::rename(dir.filePath("status.tmp"), dir.filePath("status"));
                }
                QThread::msleep(50);
            }
        });
        const ControlDirectory control(dir.path());
        // The 30 s are an upper bound for slow machines; the words come after about 100 and 150
        // ms. The down already in the file must not end this wait, though it does end one for up.
        const bool started = control.waitForStatus("starting", 30s);
        const bool up = control.waitForStatus("up", 30s);
        // The join comes before the checks because a failed QVERIFY returns at once, and
        // destroying a thread that is still joinable terminates the program.
        helper.join();
        QVERIFY(started);
        QVERIFY(up);
    }

    void aFolderThatCannotBeWatchedIsStillRead() {
        QVERIFY(!ControlDirectory("/nonexistent/kestrow/control").waitForStatus("up", 300ms));
    }

    void waitForAnyStatusAcceptsEachValue() {
        QTemporaryDir dir;
        const ControlDirectory control(dir.path());
        QVERIFY(!control.waitForAnyStatus({"idle", "down", "failed"}, 200ms));
        writeStatus(dir, "down\n");
        QVERIFY(control.waitForAnyStatus({"idle", "down", "failed"}, 200ms));
        QVERIFY(!control.waitForAnyStatus({"idle"}, 200ms));
        // With no time to wait, the status present is still judged: it reads down, so idle is not
        // found.
        QVERIFY(!control.waitForStatus("idle", 0ms));
    }

    void requestsAreEmptyFilesAndReplaceOldOnes() {
        QTemporaryDir dir;
        QFile old(dir.filePath("connect"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();
        ControlDirectory(dir.path()).request("connect");
        QCOMPARE(QFileInfo(dir.filePath("connect")).size(), 0);
    }

    // A reader running beside the writer sees one whole version or the other, never a mix or a piece.
    void writesAreAtomic() {
        QTemporaryDir dir;
        const ControlDirectory control(dir.path());
        // Both length and letter differ, 65536 bytes of a against 98304 of b, so a cut or mixed
        // read equals neither text.
        const QString first(64 * 1024, u'a');
        const QString second(96 * 1024, u'b');
        // The result is an optional error, so an empty one means success. This first write also
        // gives the reader a file before its thread starts.
        QVERIFY(!control.write("solvane.json", first));
        std::atomic<bool> done = false;
        std::atomic<int> torn = 0;
        std::thread reader([&] {
            while (!done) {
                QFile file(dir.filePath("solvane.json"));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray seen = file.readAll();
                if (seen != first.toUtf8() && seen != second.toUtf8())
                    ++torn;
            }
        });
        // Round 0 writes the second text because the first is already there; from then on each
        // round changes the content.
        for (int round = 0; round < 200; ++round)
            QVERIFY(!control.write("solvane.json", round % 2 ? first : second));
        done = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
    }

    void failedWritesSayWhy() {
        const auto error = ControlDirectory("/nonexistent/kestrow/control").write("protocol", "solvane");
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }
};

QTEST_GUILESS_MAIN(ControlDirectoryTest)
#include "ControlDirectoryTest.moc"
