// The HTTP client and its transport against real servers on loopback: what goes on the wire, statuses,
// answers that are no JSON, time-outs, cancellation, the interceptor chain and certificate pinning.
#include "core/network/HttpClient.h"

#include "Await.h"
#include "BlackholeEndpoint.h"
#include "RequestFailure.h"
#include "TestHttpServer.h"
#include "core/network/ApiClient.h"
#include "core/network/PinningTransport.h"

#include <QTest>
#include <QTimer>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Appends the API prefix to the server's address, so a test that asks for "/locations" reaches the
// route registered as "/api/v1/locations". The limits of 15 and 30 seconds are far above any delay
// the tests set up, so a test about a time-out has to lower one itself.
HttpClient::Options optionsFor(const QUrl& base) {
    HttpClient::Options options;
    options.baseUrl = base.toString() + "/api/v1";
    options.headers.set("Accept", "application/json");
    options.connectTimeout = 15s;
    options.receiveTimeout = 30s;
    return options;
}

// Runs the request to its end and hands back the kind of the HttpError it threw. A request that
// succeeds reaches qFatal, which ends the whole test program and not just the current test; an
// exception of another type passes through.
HttpError::Kind errorKindOf(QCoro::Task<HttpResponse> request) {
    try {
        await(std::move(request));
    } catch (const HttpError& error) {
        return error.kind();
    }
    qFatal("the request was expected to fail");
}

// Passes requests and errors on unchanged, so adding one does not alter the outcome. The log is
// held by reference and must outlive the requests that go through the interceptor.
class Recorder : public Interceptor {
public:
    explicit Recorder(QString name, QStringList& log)
        : name_(std::move(name))
        , log_(log) {}
    QCoro::Task<RequestStep> onRequest(HttpRequest request) override {
        log_ << name_ + " request";
        co_return request;
    }
    void onResponse(const HttpResponse&) override { log_ << name_ + " response"; }
    QCoro::Task<ErrorStep> onError(HttpError error) override {
        log_ << name_ + " error";
        co_return error;
    }

private:
    QString name_;
    QStringList& log_;
};

// Turns a failure into a success: returning an HttpResponse instead of the error makes the
// awaiting caller get a value and no exception. It needs an error that carries a response, such as
// one from a 404. Only the data is replaced, the status stays.
class Resolver : public Interceptor {
public:
    QCoro::Task<ErrorStep> onError(HttpError error) override {
        HttpResponse response = *error.response();
        response.data = json{{"recovered", true}};
        co_return response;
    }
};

} // namespace

// Each client is declared after the transport it is built on, so it is destroyed first.
class HttpClientTest : public QObject {
    Q_OBJECT
private slots:
    void sendsExactlyTheBodyAndReadsJson() {
        TestHttpServer server;
        server.route("POST", "/api/v1/auth/login", CannedResponse{200, R"({"b":1,"a":[true,null]})"});
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));

        // The ordered_json type keeps keys in the order they were inserted, which is what lets the
        // sent body, and the answer with "b" before "a", be compared as exact text.
        const json body = {{"email", "ana@example.com"}, {"remember", true}, {"name", "Zoë"}};
        const HttpResponse response =
            await(client.post("/auth/login", body, {{"next", "a b&c"}, {"lang", "pt"}}));

        const RecordedRequest sent = server.requests().constFirst();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QByteArray("/api/v1/auth/login"));
        // The ampersand inside the value must become %26, or "a b&c" would split into a second
        // parameter.
        QCOMPARE(sent.query, QByteArray("next=a%20b%26c&lang=pt"));
        QCOMPARE(sent.body, QByteArray(R"({"email":"ana@example.com","remember":true,"name":"Zoë"})"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.data.dump(), std::string(R"({"b":1,"a":[true,null]})"));
    }

    void statusOutside2xxCarriesTheResponse() {
        TestHttpServer server;
        server.route("GET", "/api/v1/locations", CannedResponse{503, "<html>down</html>", "text/html"});
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));
        // Caught here instead of through errorKindOf, because the response inside the error is
        // checked as well as its kind.
        try {
            await(client.get("/locations"));
            QFAIL("a 503 must fail");
        } catch (const HttpError& error) {
            QCOMPARE(error.kind(), HttpError::Kind::BadResponse);
            QCOMPARE(error.response()->status, 503);
            // A body that is not JSON is kept as a JSON string holding the raw text.
            QVERIFY(error.response()->data == json("<html>down</html>"));
        }
    }

    void answersNestedTooDeepAreNotJson() {
        TestHttpServer server;
        // Read as it came, it overflowed the stack of whatever copied, logged or wrote it out later.
        server.route("GET", "/api/v1/locations",
                     CannedResponse{200, QByteArray(100000, '[') + QByteArray(100000, ']')});
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));
        // The status is 200, so only the 100,000 levels of nesting can cause this failure.
        QCOMPARE(errorKindOf(client.get("/locations")), HttpError::Kind::Unknown);
    }

    void unreachableServersAreNetworkFailures() {
        PinningTransport transport({});
        {
            BlackholeEndpoint blackhole;
            HttpClient::Options options =
                optionsFor(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(blackhole.port())));
            // Two requests wait out this limit one after the other, about 0.6 seconds in all.
            options.connectTimeout = 300ms;
            HttpClient client(transport, options);
            QCOMPARE(errorKindOf(client.get("/settings/features")), HttpError::Kind::ConnectTimeout);
            QCOMPARE(failureOf(client.get("/settings/features")), std::optional<Failure>(NetworkFailure()));
        }
        QUrl closed;
        {
            // Lives only long enough to yield a port that was just in use. It is gone at the end
            // of the block, before the request below is made, so nothing listens there any more.
            TestHttpServer gone;
            closed = gone.baseUrl();
        }
        HttpClient client(transport, optionsFor(closed));
        QCOMPARE(errorKindOf(client.get("/settings/features")), HttpError::Kind::ConnectionError);
    }

    void slowAnswersHitTheReceiveLimit() {
        TestHttpServer server;
        // The answer is held back for 3000 ms, well past the 200 ms limit set below but within the
        // default of 30 seconds.
        server.route("GET", "/api/v1/users/me", CannedResponse{200, "{}", "application/json", 3000});
        PinningTransport transport({});
        HttpClient::Options options = optionsFor(server.baseUrl());
        options.receiveTimeout = 200ms;
        HttpClient client(transport, options);
        QCOMPARE(errorKindOf(client.get("/users/me")), HttpError::Kind::ReceiveTimeout);
    }

    void cancelledRequestsAreUnknownFailures() {
        TestHttpServer server;
        auto token = std::make_shared<CancelToken>();
        // Cancelled once the server holds the request, so it is certainly in flight.
        server.route("GET", "/api/v1/users/me", [&](const RecordedRequest&) {
            // Queued, so the cancel runs from the event loop after this handler has returned, not
            // in the middle of it.
            QMetaObject::invokeMethod(token.get(), &CancelToken::cancel, Qt::QueuedConnection);
            return CannedResponse{200, "{}", "application/json", 3000};
        });
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));
        HttpRequest request = client.prepare("GET", "/users/me");
        request.cancelToken = token;
        QCOMPARE(errorKindOf(client.send(request)), HttpError::Kind::Cancel);
        // The same request goes out again with the same token, which the send above already saw
        // cancelled.
        QCOMPARE(failureOf(client.send(request)), std::optional<Failure>(UnknownFailure()));
    }

    void connectionsAreLetGoOnlyOnceIdle_data() {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<bool>("sameConnection");
        QTest::newRow("requests close together share a connection") << 60'000 << true;
        QTest::newRow("after the idle time a request opens a new one") << 0 << false;
    }

    void connectionsAreLetGoOnlyOnceIdle() {
        QFETCH(int, idleMs);
        QFETCH(bool, sameConnection);
        TestHttpServer server(TestHttpServer::Tls::SelfSigned);
        server.route("GET", "/api/v1/ok", CannedResponse{200, "{}"});
        // The server signs its own certificate, so its fingerprint has to be pinned for the
        // requests to succeed.
        PinningTransport transport({QString::fromLatin1(server.certificateSha256())},
                                   std::chrono::milliseconds(idleMs));
        HttpClient client(transport, optionsFor(server.baseUrl()));
        await(client.get("/ok"));
        // The first answer goes first, as it long has when a real idle minute ends; then a due idle timer
        // fires.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An idle time of 0 is due in this pass, while one of 60,000 ms is not, so only the second
        // row loses its connection.
        QCoreApplication::processEvents();
        await(client.get("/ok"));
        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        // Requests on one TCP connection share the client's port, so equal ports mean the
        // connection was reused.
        QCOMPARE(requests[0].clientPort == requests[1].clientPort, sameConnection);
    }

    void eventLoopKeepsRunningDuringARequest() {
        TestHttpServer server;
        server.route("GET", "/api/v1/users/me", CannedResponse{200, "{}", "application/json", 300});
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        await(client.get("/users/me"));
        // A 10 ms timer could fire about 30 times during the 300 ms delay. Asking for more than 5
        // leaves room for a slow machine, yet fails if the request blocks the thread.
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
    }

    void interceptorsRunInOrderAndMayRecover() {
        TestHttpServer server;
        server.route("GET", "/api/v1/ok", CannedResponse{200, "{}"});
        server.route("GET", "/api/v1/missing", CannedResponse{404, R"({"message":"gone"})"});
        PinningTransport transport({});
        HttpClient client(transport, optionsFor(server.baseUrl()));
        QStringList log;
        client.addInterceptor(std::make_shared<Recorder>("first", log));
        client.addInterceptor(std::make_shared<Recorder>("second", log));

        await(client.get("/ok"));
        // Responses pass through the chain in the order of adding, not in reverse.
        QCOMPARE(log, QStringList({"first request", "second request", "first response", "second response"}));

        log.clear();
        QCOMPARE(failureOf(client.get("/missing")), std::optional<Failure>(NotFoundFailure()));
        QCOMPARE(log, QStringList({"first request", "second request", "first error", "second error"}));

        // Added last, so both recorders still see the error before it is turned into a response.
        client.addInterceptor(std::make_shared<Resolver>());
        QVERIFY(await(client.get("/missing")).data == json({{"recovered", true}}));
    }

    void pinnedCertificatesAreTheOnlyOnesTrusted() {
        TestHttpServer server(TestHttpServer::Tls::SelfSigned);
        server.route("GET", "/api/v1/settings/features", CannedResponse{200, R"({"killSwitch":true})"});

        PinningTransport pinned({QString::fromLatin1(server.certificateSha256())});
        HttpClient trusting(pinned, optionsFor(server.baseUrl()));
        QCOMPARE(await(trusting.get("/settings/features")).status, 200);

        PinningTransport wrongPin({QString(64, u'0')});
        HttpClient refusing(wrongPin, optionsFor(server.baseUrl()));
        QCOMPARE(errorKindOf(refusing.get("/settings/features")), HttpError::Kind::BadCertificate);

        PinningTransport systemOnly({});
        HttpClient validating(systemOnly, optionsFor(server.baseUrl()));
        // With no pins the self-signed certificate is refused too, but as a connection error;
        // BadCertificate is what the pin mismatch above gives.
        QCOMPARE(errorKindOf(validating.get("/settings/features")), HttpError::Kind::ConnectionError);
        // Only the client with the matching pin got a request through; the other two failed before
        // the server recorded one.
        QCOMPARE(server.count("GET", "/api/v1/settings/features"), 1);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for timers and sockets
// without needing a display.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
