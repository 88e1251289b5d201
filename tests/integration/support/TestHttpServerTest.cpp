// Checks the loopback fixtures themselves: what TestHttpServer records and answers over HTTP and HTTPS,
// and that a connect to a BlackholeEndpoint stays pending.
#include "TestHttpServer.h"

#include "BlackholeEndpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using kestrow::testing::BlackholeEndpoint;
using kestrow::testing::CannedResponse;
using kestrow::testing::RecordedRequest;
using kestrow::testing::TestHttpServer;

// Runs a real Qt client against each loopback fixture and compares what the client received with
// what the fixture recorded or advertised. The three tests share no state: each builds its own
// server or endpoint on the stack, so they can run in any order. Network replies finish only while
// events are processed, so the tests wait with QTRY_VERIFY, which runs the event loop, or with the
// socket's own blocking wait.
class TestHttpServerTest : public QObject {
    Q_OBJECT
private slots:
    void recordsRequestsAsSent() {
        // The client outlives the server, so the server shuts down under an open keep-alive connection.
        QNetworkAccessManager network;
        TestHttpServer server;
        server.route("POST", "/v1/items%2Fone", [](const RecordedRequest& request) {
            return CannedResponse{201, "{\"probe\":\"" + request.header("x-probe") + "\"}"};
        });

        // The URL is joined as text so that %2F and %20 go out just as written. The route above is
        // registered without a query and must still match, which shows that the lookup uses the
        // encoded path alone.
        QNetworkRequest request(QUrl(server.baseUrl().toString() + "/v1/items%2Fone?q=a%20b&n=1"));
        request.setRawHeader("X-Probe", "seen");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        // The length is given because the body holds a NUL: 7 bytes of JSON, then \0, \xff, \r and
        // \n make 11. Without it the array would end at the NUL and only the 7 bytes would be
        // sent.
        const QByteArray body("{\"a\":1}\0\xff\r\n", 11);
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json"));
        QCOMPARE(reply->readAll(), QByteArray(R"({"probe":"seen"})"));

        // A request that no route answers gets the 404 and is still recorded, so it counts as the
        // second entry below.
        std::unique_ptr<QNetworkReply> unrouted(
            network.get(QNetworkRequest(server.baseUrl().resolved(QUrl("/nowhere")))));
        QTRY_VERIFY(unrouted->isFinished());
        QCOMPARE(unrouted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(unrouted->readAll(), QByteArray(R"({"error":"not found"})"));

        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        const RecordedRequest& first = requests.first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.path, QByteArray("/v1/items%2Fone"));
        QCOMPARE(first.query, QByteArray("q=a%20b&n=1"));
        // Sent as X-Probe, read as x-probe in the handler and as x-PROBE here: the lookup ignores
        // case.
        QCOMPARE(first.header("x-PROBE"), QByteArray("seen"));
        QVERIFY(!first.hasHeader("REMOTE_ADDR"));
        QCOMPARE(first.body, body);
        QCOMPARE(requests.last().path, QByteArray("/nowhere"));
        QCOMPARE(server.count("GET", "/nowhere"), 1);
    }

    void servesHttpsWithTheAdvertisedCertificate() {
        TestHttpServer server(TestHttpServer::Tls::SelfSigned);
        QCOMPARE(server.baseUrl().scheme(), QString("https"));
        server.route("GET", "/ping", CannedResponse{200, "{}"});

        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(server.baseUrl().resolved(QUrl("/ping")))));
        QByteArray peerSha256;
        // A self-signed certificate raises sslErrors, and the reply fails unless ignoreSslErrors()
        // is called while the signal is being handled. The errors are waived only for the
        // fingerprint the server advertises.
        connect(reply.get(), &QNetworkReply::sslErrors, this, [&](const QList<QSslError>& errors) {
            peerSha256 =
                reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256).toHex();
            if (peerSha256 == server.certificateSha256())
                reply->ignoreSslErrors(errors);
        });
        QTRY_VERIFY(reply->isFinished());
        // Only the handler fills peerSha256, so it would still be empty here if the handshake had
        // raised no error.
        QCOMPARE(peerSha256, server.certificateSha256());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{}"));
        QCOMPARE(server.count("GET", "/ping"), 1);
    }

    void blackholeConnectStaysPending() {
        BlackholeEndpoint blackhole;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, blackhole.port());
        // A refused connect fails at once with ConnectionRefusedError; waitForConnected() gives up on a
        // pending one with a timeout (and aborts it).
        QVERIFY(!socket.waitForConnected(300));
        // A refused connect also makes waitForConnected() return false, so it is this error code
        // that tells a pending connect from a refused one.
        QCOMPARE(socket.error(), QAbstractSocket::SocketTimeoutError);
    }
};

// Sockets and network replies need an event loop but no window, so a core application is enough
// here.
QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "TestHttpServerTest.moc"
