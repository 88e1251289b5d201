// Latency probes as real TCP connects on loopback: an answering port gives a time, a refused port or a
// name that does not resolve gives none, and a connect nobody answers keeps the event loop turning.
#include "core/network/Ping.h"

#include "Await.h"
#include "BlackholeEndpoint.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace kestrow;
using namespace kestrow::testing;

class PingTest : public QObject {
    Q_OBJECT
private slots:
    void answeringPortIsTimedAndClosedWithoutData() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const std::optional<qint64> milliseconds = await(Ping::measure("127.0.0.1", server.serverPort()));
        QVERIFY(milliseconds.has_value());
        QVERIFY(*milliseconds >= 0);

        // The event loop that ran the probe may have accepted the connection already.
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
        QTcpSocket* accepted = server.nextPendingConnection();
        if (accepted->state() == QAbstractSocket::ConnectedState)
            QVERIFY(accepted->waitForDisconnected(5000));
        QCOMPARE(accepted->readAll(), QByteArray());
    }

    void hostNameIsResolvedAsPartOfTheProbe() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(await(Ping::measure("localhost", server.serverPort())).has_value());
    }

    void failuresGiveNone_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const qint64 refusedPort = closed.serverPort();
        closed.close();
        QTest::newRow("refused") << "127.0.0.1" << refusedPort;
        QTest::newRow("name does not resolve") << "no-such-node.invalid" << qint64(443);
        QTest::newRow("no host") << "" << qint64(443);
        QTest::newRow("port zero") << "127.0.0.1" << qint64(0);
        QTest::newRow("port beyond 65535") << "127.0.0.1" << qint64(65536 + 443);
    }
    void failuresGiveNone() {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QCOMPARE(await(Ping::measure(host, port)), std::nullopt);
    }

    void unansweredConnectWaitsWithoutBlockingAndEndsWhenRefused() {
        auto blackhole = std::make_unique<BlackholeEndpoint>();
        auto probe = Ping::measure("127.0.0.1", blackhole->port());
        bool loopTurned = false;
        QTimer::singleShot(0, this, [&] { loopTurned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loopTurned, 5000);
        QVERIFY(!probe.isReady());

        // Once nothing listens, the kernel's next retry of the connect is refused.
        blackhole.reset();
        QTRY_VERIFY_WITH_TIMEOUT(probe.isReady(), 30000);
        QCOMPARE(await(std::move(probe)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(PingTest)
#include "PingTest.moc"
