// The speed test's side of the devserver: downloads and uploads of any size stream through without the
// server holding them, every transfer a client gives up ends on the server too, and bare TCP connects to
// its port (the latency target of a development build) are taken without harm.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>

using kestrow::testing::DevServerProcess;
using kestrow::testing::HttpResult;
using kestrow::testing::SignedHttp;

namespace {

constexpr qsizetype kMiB = 1 << 20;

// The process's peak resident memory (VmHWM) in bytes; -1 when unreadable.
qint64 peakResidentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

struct Transfers {
    int downloads = -1;
    int uploads = -1;
};

Transfers running(SignedHttp& http) {
    const HttpResult answer = http.admin("GET", "/admin/speed-test");
    if (answer.status != 200)
        return {};
    return {answer.data.value("downloads", -1), answer.data.value("uploads", -1)};
}

// A client that starts a transfer by hand and then stops reading or writing, so it stays running until
// the socket closes.
std::unique_ptr<QTcpSocket> startStalled(const DevServerProcess& server, const QByteArray& head,
                                         const QByteArray& bodyStart = {}) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), server.port());
    if (!socket->waitForConnected(5000))
        return nullptr;
    socket->write(head + "Host: 127.0.0.1\r\n\r\n" + bodyStart);
    socket->flush();
    return socket;
}

} // namespace

class SpeedTestContractTest : public QObject {
    Q_OBJECT
private slots:
    void theDownloadGivesTheBytesAskedFor_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::newRow("some") << "100000" << 200 << 100000;
        QTest::newRow("none") << "0" << 200 << 0;
        QTest::newRow("missing") << "" << 400 << -1;
        QTest::newRow("negative") << "-1" << 400 << -1;
        QTest::newRow("with a suffix") << "12k" << 400 << -1;
        QTest::newRow("not a number") << "many" << 400 << -1;
    }
    void theDownloadGivesTheBytesAskedFor() {
        QFETCH(QString, bytes);
        QFETCH(int, status);
        QFETCH(int, length);
        DevServerProcess server;
        SignedHttp http(server);
        const HttpResult download = http.send("GET", "/__down?bytes=" + bytes, {}, false);
        QCOMPARE(download.status, status);
        if (status == 200) {
            QCOMPARE(download.body.size(), length);
            QCOMPARE(download.body.count('\0'), length);
        }
    }

    // Far more than the server itself needs, so a body held whole would show in its peak memory.
    void transfersStreamThroughWithoutBeingHeld_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void transfersStreamThroughWithoutBeingHeld() {
        QFETCH(bool, upload);
        const qsizetype size = 48 * kMiB;
        DevServerProcess server;
        SignedHttp http(server);
        QCOMPARE(http.send("GET", "/__down?bytes=1000", {}, false).status, 200);
        const qint64 before = peakResidentBytes(server.processId());
        QVERIFY(before > 0);

        if (upload) {
            const HttpResult answer = http.send("POST", "/__up", QByteArray(size, '\0'), false,
                                                {{"Content-Type", "application/octet-stream"}});
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.data.value("bytes", qint64(-1)), qint64(size));
        } else {
            const HttpResult answer = http.send("GET", "/__down?bytes=" + QString::number(size), {}, false);
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.body.size(), size);
        }
        const qint64 grown = peakResidentBytes(server.processId()) - before;
        QVERIFY2(grown < 16 * kMiB, qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(grown)));
    }

    void aTransferTheClientGivesUpEndsOnTheServer_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void aTransferTheClientGivesUpEndsOnTheServer() {
        QFETCH(bool, upload);
        DevServerProcess server;
        SignedHttp http(server);
        QCOMPARE(running(http).downloads, 0);
        QCOMPARE(running(http).uploads, 0);

        // A download the client does not read fills the socket's buffers and waits there; an upload
        // that stops half-way waits for the rest of its body.
        const std::unique_ptr<QTcpSocket> client =
            upload ? startStalled(server, "POST /__up HTTP/1.1\r\nContent-Length: 2097152\r\n",
                                  QByteArray(64 * 1024, '\0'))
                   : startStalled(server, "GET /__down?bytes=52428800 HTTP/1.1\r\n");
        QVERIFY(client);
        QTRY_COMPARE_WITH_TIMEOUT(upload ? running(http).uploads : running(http).downloads, 1, 10000);

        client->abort();
        QTRY_COMPARE_WITH_TIMEOUT(upload ? running(http).uploads : running(http).downloads, 0, 10000);
    }

    // More bare connects than the server has workers, each closed at once as a latency probe does.
    void bareConnectsLeaveTheServerAnswering() {
        DevServerProcess server;
        SignedHttp http(server);
        for (int i = 0; i < 40; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            QVERIFY(probe.waitForConnected(5000));
            probe.abort();
        }
        const HttpResult download = http.send("GET", "/__down?bytes=1000", {}, false);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body.size(), 1000);
    }
};

QTEST_GUILESS_MAIN(SpeedTestContractTest)
#include "SpeedTestContractTest.moc"
