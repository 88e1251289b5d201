// The control directory the host shares with the helper: atomic writes, requests, and the status polls
// with their early endings.
#include "vpn/ControlDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace kestrow::runner;
using namespace std::chrono_literals;

namespace {

void writeStatus(const QTemporaryDir& dir, const QByteArray& word) {
    QFile file(dir.filePath("status"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(word);
}

} // namespace

class ControlDirectoryTest : public QObject {
    Q_OBJECT
private slots:
    void pollStatus_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("found");
        QTest::newRow("up with a line end") << QByteArray("up\n") << "up" << true;
        QTest::newRow("blanks around") << QByteArray("  starting \r\n") << "starting" << true;
        QTest::newRow("UP is not up") << QByteArray("UP") << "up" << false;
        QTest::newRow("failed ends the wait for up") << QByteArray("failed") << "up" << false;
        QTest::newRow("down ends the wait for up") << QByteArray("down") << "up" << false;
        QTest::newRow("missing file") << QByteArray() << "up" << false;
    }
    void pollStatus() {
        QFETCH(QByteArray, status);
        QFETCH(QString, wanted);
        QFETCH(bool, found);
        QTemporaryDir dir;
        if (!status.isEmpty())
            writeStatus(dir, status);
        QCOMPARE(ControlDirectory(dir.path()).pollStatus(wanted, 300ms), found);
    }

    void pollStatusAnyAcceptsEachValue() {
        QTemporaryDir dir;
        const ControlDirectory control(dir.path());
        QVERIFY(!control.pollStatusAny({"idle", "down", "failed"}, 200ms));
        writeStatus(dir, "down\n");
        QVERIFY(control.pollStatusAny({"idle", "down", "failed"}, 200ms));
        QVERIFY(!control.pollStatusAny({"idle"}, 200ms));
        QVERIFY(!control.pollStatus("idle", 0ms));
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
        const QString first(64 * 1024, u'a');
        const QString second(96 * 1024, u'b');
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
