// The speed test's HTTP client against real servers on loopback: what it puts on the wire, a download
// read as a stream and never held, an upload's progress, the certificates it accepts, and a cancel that
// ends the transfer on the server too.
#include "features/tools/infrastructure/SpeedTestClient.h"

#include "Await.h"
#include "DevServerProcess.h"
#include "SignedHttp.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The checks run the client against two kinds of server. TestHttpServer gives canned answers and
// records requests, which shows what was sent and how an answer becomes the client's true or
// false. DevServerProcess serves the large transfers, where memory use and the server's own view
// of a transfer matter. Byte counts reach a test through the callback it hands to the client. The
// memory check depends on its order: a first transfer, the reset of the peak, the baseline, then
// the measured transfer.
constexpr qint64 kMiB = 1 << 20;

// Finds a line such as "VmHWM:  20480 kB", cuts off the name, trims, and takes the first word. The
// kernel gives the figure in kB, so 20480 becomes 20971520 bytes. An unopened file or an absent
// name gives -1.
qint64 statusFigure(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon is part of the match, so a name that merely begins another entry's name does
        // not pick up that entry.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from the current figure.
bool resetPeakMemory() {
    // The file object is destroyed on return, which flushes the byte to the kernel, so the caller
    // reads the new peak only after this function is done.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A refused request and an absent field both give -1, which callers can confuse neither with 1
// (under way) nor with 0 (ended).
int running(SignedHttp& http, const char* which) {
    const HttpResult answer = http.admin("GET", "/admin/speed-test");
    return answer.status == 200 ? answer.data.value(which, -1) : -1;
}

} // namespace

class SpeedTestClientTest : public QObject {
    Q_OBJECT
private slots:
    void aDownloadAsksForItsBytesAndCountsEveryPiece() {
        TestHttpServer server;
        // The body is far shorter than the 52,428,800 bytes asked for, so the count of 300,000 can
        // come only from what arrived, not from the request.
        const QByteArray body(300'000, 'x');
        server.route("GET", "/__down", CannedResponse{200, body, "application/octet-stream"});
        SpeedTestClient client(server.baseUrl().toString(), {});
        qint64 counted = 0;
        QVERIFY(await(client.download(52'428'800, std::make_shared<CancelToken>(),
                                      [&counted](qint64 length) { counted += length; })));
        QCOMPARE(counted, body.size());

        const RecordedRequest sent = server.requests().constFirst();
        QCOMPARE(sent.query, QByteArray("bytes=52428800"));
        QCOMPARE(sent.header("User-Agent"), SpeedTestClient::kUserAgent);
    }

    void anUploadSendsTheBodyAndReportsItsProgress() {
        TestHttpServer server;
        server.route("POST", "/__up", CannedResponse{200, R"({"ok":true})"});
        SpeedTestClient client(server.baseUrl().toString(), {});
        QList<qint64> reports;
        QVERIFY(await(client.upload(QByteArray(2 * kMiB, '\0'), std::make_shared<CancelToken>(),
                                    [&reports](qint64 sent) { reports << sent; })));
        QVERIFY(!reports.isEmpty());
        // Upload reports are running totals, unlike the download's piece lengths: the last one is
        // the whole 2,097,152 bytes, and none may be lower than the one before it.
        QCOMPARE(reports.constLast(), 2 * kMiB);
        QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()));

        const RecordedRequest sent = server.requests().constFirst();
        QCOMPARE(sent.body, QByteArray(2 * kMiB, '\0'));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(sent.header("User-Agent"), SpeedTestClient::kUserAgent);
    }

    void failuresAreNotSuccesses_data() {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("listening");
        QTest::newRow("download answered 503") << false << true;
        QTest::newRow("upload answered 503") << true << true;
        QTest::newRow("download refused") << false << false;
        QTest::newRow("upload refused") << true << false;
    }
    void failuresAreNotSuccesses() {
        QFETCH(bool, upload);
        QFETCH(bool, listening);
        // Held by pointer so that the refused rows can destroy the server and leave its port with
        // no listener. The address has to be read before that.
        auto server = std::make_unique<TestHttpServer>();
        server->route("GET", "/__down", CannedResponse{503, "{}"});
        server->route("POST", "/__up", CannedResponse{503, "{}"});
        const QString url = server->baseUrl().toString();
        if (!listening)
            server.reset();
        SpeedTestClient client(url, {});
        const auto token = std::make_shared<CancelToken>();
        const bool ok = upload ? await(client.upload(QByteArray(1000, '\0'), token, [](qint64) {}))
                               : await(client.download(1000, token, [](qint64) {}));
        QVERIFY(!ok);
    }

    // The development server's own certificate is trusted through the build's pins; nothing else that
    // the system does not trust is.
    void certificatesTrustedByPin_data() {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("its fingerprint pinned") << true << true;
        QTest::newRow("another fingerprint pinned") << false << false;
    }
    void certificatesTrustedByPin() {
        QFETCH(bool, pinned);
        QFETCH(bool, accepted);
        TestHttpServer server(TestHttpServer::Tls::SelfSigned);
        server.route("GET", "/__down",
                     CannedResponse{200, QByteArray(1000, 'x'), "application/octet-stream"});
        // Both rows meet the same certificate and the same route, so the pin alone decides whether
        // the download succeeds.
        const QString pin = pinned ? QString::fromLatin1(server.certificateSha256()) : QString(64, u'0');
        SpeedTestClient client(server.baseUrl().toString(), {pin});
        QCOMPARE(await(client.download(1000, std::make_shared<CancelToken>(), [](qint64) {})), accepted);
    }

    void fiftyMebibytesStreamThroughWithoutBeingHeld() {
        DevServerProcess server;
        SpeedTestClient client(server.origin(), {});
        // Connections and buffers of a first transfer are in place before the peak is taken.
        await(client.download(1000, std::make_shared<CancelToken>(), [](qint64) {}));
        // The reset has to come after the first transfer and before the baseline; otherwise an
        // earlier, higher peak would hide growth during the measured download.
        QVERIFY(resetPeakMemory());
        const qint64 before = statusFigure("VmHWM");
        QVERIFY(before > 0);
        qint64 counted = 0;
        QVERIFY(await(client.download(50 * kMiB, std::make_shared<CancelToken>(),
                                      [&counted](qint64 length) { counted += length; })));
        QCOMPARE(counted, 50 * kMiB);
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer holds freed blocks in quarantine instead of reusing them, so there every piece
        // that passed through adds to the peak, held or not.
        const qint64 grown = statusFigure("VmHWM") - before;
        // A client that kept the whole body would grow by about 50 MiB, so the 16 MiB limit
        // separates streaming from holding and still leaves room for buffers.
        QVERIFY2(grown < 16 * kMiB, qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(grown)));
#endif
    }

    void aCancelEndsTheTransferOnTheServer_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void aCancelEndsTheTransferOnTheServer() {
        QFETCH(bool, upload);
        DevServerProcess server;
        SignedHttp admin(server);
        SpeedTestClient client(server.origin(), {});
        const auto token = std::make_shared<CancelToken>();
        const char* which = upload ? "uploads" : "downloads";
        // Cancelled from its first report on, once the server has the transfer under way.
        bool underWay = false;
        // Asks the server on each report until it lists the transfer, then remembers that and
        // stops asking. Later reports just cancel again.
        const auto onReport = [&](qint64) {
            if (!underWay)
                underWay = running(admin, which) == 1;
            if (underWay)
                token->cancel();
        };
        const bool ok = upload ? await(client.upload(QByteArray(48 * kMiB, '\0'), token, onReport))
                               : await(client.download(200 * kMiB, token, onReport));
        // Checked before the result: without it, a transfer that failed by itself would pass for a
        // cancelled one.
        QVERIFY(underWay);
        QVERIFY(!ok);
        // The server may notice the closed transfer after the client has returned, so its count is
        // polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(running(admin, which), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(SpeedTestClientTest)
#include "SpeedTestClientTest.moc"
