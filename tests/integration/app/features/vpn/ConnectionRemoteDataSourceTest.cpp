// This device's connection records through the real ApiClient against a loopback server: the stale-record
// retry with the caller's steps around its delete, which failures belong to the exchange and which to the
// answer, and what grants and recorded connections decode to. What a connect puts on the wire and how the
// controller reacts are proven with the controller itself.
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "TestHttpServer.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTest>
#include <algorithm>
#include <atomic>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

// QFETCH and addColumn pass row values through QVariant, so each non-Qt type used as a column in
// the data tables below has to be declared here.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(kestrow::testing::CannedResponse)
Q_DECLARE_METATYPE(std::optional<Failure>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

const QByteArray kConnect = "/api/v1/connections/connect";
// The id appears only inside the message text, so the data source has to extract it from there.
// kStaleRecord repeats that id and the two must change together.
const QByteArray kStaleAnswer =
    R"({"error":{"message":"Device already connected: connection 3f2a9c1e-77b0"}})";
const QByteArray kStaleRecord = "/api/v1/connections/3f2a9c1e-77b0";

// A complete grant that the tests treat as valid. The other bodies are derived from copies of it,
// so dropping a member here changes what several tables prove.
const json kGrant{{"connectionId", "c-1"}, {"nodeId", "node-1"},          {"nodeName", "Frankfurt 1"},
                  {"nodeCountry", "DE"},   {"protocol", "vless_reality"}, {"serverPort", 443}};

CannedResponse answer(const json& body, int status = 200) {
    return CannedResponse{status, QByteArray::fromStdString(body.dump())};
}

// Takes the object by value, so kGrant itself stays untouched. Passing nullptr as the value keeps
// the key with a JSON null, which is a different case from without(), where the key is gone.
json with(json object, const char* key, json value) {
    object[key] = std::move(value);
    return object;
}

json without(json object, const char* key) {
    object.erase(key);
    return object;
}

// Grows for the whole run and is never cleared; tests pick out their own part by position. Qt may
// call a message handler from any thread, hence the mutex around each access.
QStringList capturedLog;
QMutex capturedLogMutex;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&capturedLogMutex);
        capturedLog << message;
    }
    // Forwarded after the inner scope has released the lock: the mutex is not recursive, so a
    // message logged while forwarding would otherwise deadlock. Passing the message on keeps
    // QtTest's own output and handling working.
    previousHandler(type, context, message);
}

// The position to hand to loggedSince() later. Because the list is only appended to, a mark stays
// valid for the rest of the run.
qsizetype loggedSoFar() {
    QMutexLocker lock(&capturedLogMutex);
    return capturedLog.size();
}

QStringList loggedSince(qsizetype mark) {
    QMutexLocker lock(&capturedLogMutex);
    return capturedLog.mid(mark);
}

} // namespace

// One server and one data source serve all tests. Each test registers its route first, then calls
// the data source, then checks the result and usually the requests the server recorded. Requests
// pile up across tests, so mark_ separates those of the current one.
class ConnectionRemoteDataSourceTest : public QObject {
    Q_OBJECT
public:
    explicit ConnectionRemoteDataSourceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        // QtTest installs its own handler when it starts; ours goes on top of it.
        previousHandler = qInstallMessageHandler(capture);
        auto storage = std::make_shared<SecureStorage>();
        // Awaited before the client is built on the same storage, so nothing left there by an
        // earlier run can influence the requests.
        await(storage->clearAll());
        remote_ = std::make_unique<ConnectionRemoteDataSource>(std::make_shared<ApiClient>(storage));
    }
    // QtTest calls this before each test function and again before each data row, so every row
    // counts its requests from zero.
    void init() { mark_ = server_.requests().size(); }

    void grantIsDecoded() {
        server_.route("POST", kConnect, answer(kGrant));
        const ConnectionGrant grant =
            await(remote_->connect(ConnectionRequest{.deviceId = "d-1"}, noSteps()));
        QCOMPARE(grant.connectionId, QString("c-1"));
        QCOMPARE(grant.node.id(), QString("node-1"));
        QCOMPARE(grant.node.name(), QString("Frankfurt 1"));
        QCOMPARE(grant.node.country(), QString("DE"));
        // The grant carries no country name, so the country code is expected in its place.
        QCOMPARE(grant.node.countryName(), QString("DE"));
        QCOMPARE(grant.node.protocol(), QString("vless_reality"));
        // The whole answer is kept as terms, including serverPort, which none of the node getters
        // checked above covers.
        QVERIFY(grant.terms == kGrant);
        QCOMPARE(sent(), QByteArrayList({"POST " + kConnect}));
    }

    // However the delete ends, the connect is asked once more, and only once.
    void staleRecordIsClearedOnce_data() {
        QTest::addColumn<int>("deleteStatus");
        QTest::addColumn<bool>("staleAgain");
        QTest::newRow("record deleted") << 200 << false;
        QTest::newRow("delete refused") << 500 << false;
        // Here the second connect is refused like the first. A data source that retried until it
        // succeeded would send more than the three requests expected below.
        QTest::newRow("stale again") << 200 << true;
    }
    void staleRecordIsClearedOnce() {
        QFETCH(int, deleteStatus);
        QFETCH(bool, staleAgain);
        // Shared and captured by value because the handler stays registered with the server after
        // this function has returned. It is atomic so that counting does not depend on which
        // thread runs the handler.
        auto posts = std::make_shared<std::atomic<int>>(0);
        server_.route("POST", kConnect, [=](const RecordedRequest&) {
            // The increment comes first in the condition, so it happens on every post. With
            // staleAgain false, the first post sees 0 and gets the 400, the second sees 1 and gets
            // the grant; with it true, both get the 400.
            if ((*posts)++ == 0 || staleAgain)
                return CannedResponse{400, kStaleAnswer};
            return answer(kGrant);
        });
        server_.route("DELETE", kStaleRecord, CannedResponse{deleteStatus, "{}"});
        // Each step notes how many requests had arrived when it ran, which pins its place in the
        // sequence: "after 1" means the first connect was sent but not the delete, "after 2" means
        // the delete was sent but not the second connect.
        QStringList steps;
        const StaleRecordSteps recorded{
            .clearing =
                [&](const QString& id) {
                    steps << QString("clearing %1 after %2").arg(id).arg(sent().size());
                },
            .cleared = [&]() -> QCoro::Task<> {
                // The references captured here stay valid while the coroutine runs, since await()
                // hands back a result only once connect has finished and the locals live until
                // then.
                steps << QString("cleared after %1").arg(sent().size());
                co_return;
            }};

        std::optional<ConnectFailure> failure;
        try {
            QCOMPARE(await(remote_->connect(ConnectionRequest{.deviceId = "d-1"}, recorded)).connectionId,
                     QString("c-1"));
        } catch (const ConnectFailure& refused) {
            failure = refused;
        }
        // The same three requests are expected for every row, so a delete answered with 500 must
        // not stop the second connect.
        QCOMPARE(sent(), QByteArrayList({"POST " + kConnect, "DELETE " + kStaleRecord, "POST " + kConnect}));
        QCOMPARE(steps, QStringList({"clearing 3f2a9c1e-77b0 after 1", "cleared after 2"}));
        // From the mark on, 0 is the first connect, 1 the delete and 2 the second connect. The
        // comparison above has already ended the test if there are fewer, so the indexes are in
        // range. The retry must repeat the original body unchanged.
        QCOMPARE(server_.requests()[mark_ + 2].body, server_.requests()[mark_].body);
        // Only the second refusal reaches the caller. In the "delete refused" row the failed
        // delete leaves no trace, because the connect after it is granted.
        QCOMPARE(failure.has_value(), staleAgain);
        if (!failure)
            return;
        QVERIFY(failure->fromExchange());
        QCOMPARE(failure->status(), std::optional(400));
        // Both sides are converted to Failure because QCOMPARE needs matching types. The text is
        // the one nested under "error" in the answer, without the JSON around it.
        QCOMPARE(Failure(*failure),
                 Failure(ValidationFailure("Device already connected: connection 3f2a9c1e-77b0")));
    }

    void failedExchangeCarriesItsAnswer() {
        // The message sits at the top level here, while the stale answer nests it under "error";
        // both shapes have to yield their text.
        server_.route("POST", kConnect, CannedResponse{503, R"({"message":"No servers available"})"});
        const std::optional<ConnectFailure> failure = connectFailure();
        QVERIFY(failure);
        QVERIFY(failure->fromExchange());
        QCOMPARE(Failure(*failure), Failure(ServerFailure("No servers available")));
        QCOMPARE(failure->status(), std::optional(503));
        QCOMPARE(failure->details(),
                 QStringList({"HttpError: badResponse 503 the server answered with status 503",
                              R"(response body: {"message":"No servers available"})"}));
        // A refusal that names no stale record is not retried: one post and no delete.
        QCOMPARE(sent(), QByteArrayList({"POST " + kConnect}));
    }

    // This build logs bodies, as debug builds do: of an answer only what describes the node and the
    // connection, never the credentials, nor a member nobody has judged yet.
    void answersKeepTheirSecretsOutOfTheLog_data() {
        // A row passes when no logged line contains any of the secrets and each entry of shown
        // appears in at least one line. The second half keeps the test from passing merely because
        // nothing was logged.
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QStringList>("shown");
        const QStringList node{R"("nodeId":"node-1")", R"("nodeCountry":"DE")"};
        json vless = kGrant;
        vless["serverAddress"] = "de1.example.net";
        vless["uuid"] = "5e0f8a4c-2b7d-4c1e-9f3a-6d8b0c2e4a17";
        vless["publicKey"] = "Zr6cKzQ1vV0bXy3pLw9nT2sE8uH4gJ5kM7aD1fR0qYo";
        vless["shortId"] = "a1b2c3d4";
        // An object rather than a string: the mask is expected to replace the entire value, so
        // that nothing nested inside it gets through.
        vless["resumeTicket"] = {{"value", "rt-51f0c9d7e3"}};
        QTest::newRow("vless grant") << answer(vless)
                                     << QStringList{"5e0f8a4c-2b7d-4c1e-9f3a-6d8b0c2e4a17",
                                                    "Zr6cKzQ1vV0bXy3pLw9nT2sE8uH4gJ5kM7aD1fR0qYo", "a1b2c3d4",
                                                    "rt-51f0c9d7e3"}
                                     << node + QStringList{R"("protocol":"vless_reality")", R"("uuid":"***")",
                                                           R"("resumeTicket":"***")"};
        // The secrets lie two levels down, in config.json. The row expects config to be masked as
        // a whole, so the log does not depend on knowing the names inside it.
        json nembra = with(kGrant, "protocol", "nembra");
        nembra["config"] = {
            {"json",
             {{"server", "de1.example.net:443"},
              {"id_private", "kO3n9Qx2Lr5vT8wZ1cF4hJ7mP0sU6yB3dG5eA2iN8uE"},
              {"id_public", "Vb2xN7qL4rT9wK1cZ5fH8jM3pS0uY6dG2eA4iO7nQ1E"},
              {"auth_key", "9f8f60264a92a01d2fe69c38d4d41e0760795e47a187fcc9762d21e1f6ef75f2"},
              {"auth_window_s", 300}}}};
        nembra["sessionSeed"] = "ss-77e2a91c";
        QTest::newRow("nembra grant")
            << answer(nembra)
            << QStringList{"kO3n9Qx2Lr5vT8wZ1cF4hJ7mP0sU6yB3dG5eA2iN8uE",
                           "9f8f60264a92a01d2fe69c38d4d41e0760795e47a187fcc9762d21e1f6ef75f2", "ss-77e2a91c"}
            << node + QStringList{R"("protocol":"nembra")", R"("config":"***")", R"("sessionSeed":"***")"};
        // A refusal is logged even without body logging, in the failure's details.
        const json refusal{
            {"statusCode", 409},
            {"error",
             {{"message", "Connection limit reached"},
              {"current", {{"id", "c-0"}, {"uuid", "0b6f3e2a-9c1d-4e8f-a7b5-3d2c1e0f9a8b"}}}}}};
        // The error object itself stays readable, since its message is expected in the output,
        // while the unjudged member "current" inside it is masked. Masking therefore has to work
        // below the top level too.
        QTest::newRow("refusal") << answer(refusal, 409)
                                 << QStringList{"0b6f3e2a-9c1d-4e8f-a7b5-3d2c1e0f9a8b"}
                                 << QStringList{R"("message":"Connection limit reached")",
                                                R"("current":"***")"};
    }
    void answersKeepTheirSecretsOutOfTheLog() {
        QFETCH(CannedResponse, response);
        QFETCH(QStringList, secrets);
        QFETCH(QStringList, shown);
        server_.route("POST", kConnect, response);
        // Taken right before the call, so lines from earlier tests and rows are not searched.
        const qsizetype mark = loggedSoFar();
        const std::optional<ConnectFailure> failure = connectFailure();
        QStringList logged = loggedSince(mark);
        // The details of a refusal go through the same checks as the log lines. The two grant rows
        // throw nothing and are judged by the log alone.
        if (failure)
            logged += failure->details();

        for (const QString& line : std::as_const(logged)) {
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        for (const QString& member : shown) {
            const bool found = std::any_of(logged.begin(), logged.end(),
                                           [&](const QString& line) { return line.contains(member); });
            QVERIFY2(found, qPrintable(member));
        }
    }

    // Only the backend's refusals are its fault: an answer that is no grant fails as the client's own error.
    void answerThatIsNoGrant_data() {
        QTest::addColumn<json>("body");
        // json::array is spelled out so that the body is surely a list with a valid grant inside,
        // which must still be rejected.
        QTest::newRow("not an object") << json::array({kGrant});
        QTest::newRow("connection id missing") << without(kGrant, "connectionId");
        QTest::newRow("node id null") << with(kGrant, "nodeId", nullptr);
        QTest::newRow("node name as number") << with(kGrant, "nodeName", 1);
        QTest::newRow("country missing") << without(kGrant, "nodeCountry");
        QTest::newRow("protocol as list") << with(kGrant, "protocol", json::array({"nembra"}));
    }
    void answerThatIsNoGrant() {
        QFETCH(json, body);
        server_.route("POST", kConnect, answer(body));
        const std::optional<ConnectFailure> failure = connectFailure();
        QVERIFY(failure);
        QVERIFY(!failure->fromExchange());
        // The server did answer with 200, but the failure carries no status, since the exchange
        // itself succeeded and only the decoding failed.
        QCOMPARE(failure->status(), std::nullopt);
        QCOMPARE(failure->details().size(), 1);
        QVERIFY(failure->details().first().startsWith("a connect grant"));
    }

    // The record only refines defaults: a member of a stray type reads as absent, never as a failure.
    void recordedConnectionIsDecodedLeniently_data() {
        QTest::addColumn<json>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("id");
        // The five strings are id, name, country, country name and protocol, in the order in which
        // the test reads them from the node. The defaults below follow the same order.
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<std::optional<QDateTime>>("startedAt");
        const QStringList defaults{"", "VPN Server", "US", "United States", "vless_reality"};
        QTest::newRow("everything named")
            << json{{"id", "r-1"},
                    {"nodeId", "node-9"},
                    {"protocol", "nembra"},
                    {"status", "connected"},
                    {"startedAt", "2026-03-01T10:15:30.250Z"},
                    {"node", {{"name", "Oslo 2"}, {"country", "NO"}, {"countryName", "Norway"}}}}
            << "connected" << std::optional<QString>("r-1")
            << QStringList{"node-9", "Oslo 2", "NO", "Norway", "nembra"}
            << std::optional(QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 250), Qt::UTC));
        // json::object() gives {}, whereas json{} would be null, and null counts as no record at
        // all in noRecordAtAll.
        QTest::newRow("nothing named")
            << json::object() << "" << std::optional<QString>() << defaults << std::optional<QDateTime>();
        QTest::newRow("stray types at the top")
            << json{{"id", 7},        {"nodeId", 9},    {"protocol", 1},
                    {"status", true}, {"startedAt", 5}, {"node", "Oslo"}}
            << "" << std::optional<QString>() << defaults << std::optional<QDateTime>();
        // Each member falls back on its own: the number and the null become "VPN Server" and "US",
        // while the valid "Norge" beside them is kept, even though it does not match the default
        // country.
        QTest::newRow("stray types in the node")
            << json{{"id", nullptr}, {"node", {{"name", 2}, {"country", nullptr}, {"countryName", "Norge"}}}}
            << "" << std::optional<QString>() << QStringList{"", "VPN Server", "US", "Norge", "vless_reality"}
            << std::optional<QDateTime>();
        // The type is right but the text does not parse, so the start reads as absent rather than
        // as an invalid date.
        QTest::newRow("start that is no date")
            << json{{"startedAt", "yesterday"}} << "" << std::optional<QString>() << defaults
            << std::optional<QDateTime>();
        // An empty string has the right type and is kept, so callers can tell it apart from a
        // missing id, which gives an empty optional.
        QTest::newRow("empty id is still an id")
            << json{{"id", ""}} << "" << std::optional<QString>("") << defaults << std::optional<QDateTime>();
    }
    void recordedConnectionIsDecodedLeniently() {
        QFETCH(json, body);
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, id);
        QFETCH(QStringList, node);
        QFETCH(std::optional<QDateTime>, startedAt);
        server_.route("GET", "/api/v1/connections/active", answer(body));
        const std::optional<RecordedConnection> record = await(remote_->activeConnection());
        // Even an empty object counts as a record; only the bodies in noRecordAtAll yield none.
        QVERIFY(record);
        QCOMPARE(record->status, status);
        QCOMPARE(record->id, id);
        QCOMPARE(QStringList({record->node.id(), record->node.name(), record->node.country(),
                              record->node.countryName(), record->node.protocol()}),
                 node);
        QCOMPARE(record->startedAt, startedAt);
    }

    void noRecordAtAll_data() {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<std::optional<Failure>>("failure");
        // The list holds a plausible record, but the data source must not reach into it.
        QTest::newRow("a list") << answer(json::array({{{"id", "r-1"}}})) << std::optional<Failure>();
        QTest::newRow("null") << answer(nullptr) << std::optional<Failure>();
        // Unlike the two rows above, a 404 is expected to be thrown and not turned into an empty
        // result.
        QTest::newRow("not found") << CannedResponse{404, "{}"} << std::optional<Failure>(NotFoundFailure());
    }
    void noRecordAtAll() {
        QFETCH(CannedResponse, response);
        QFETCH(std::optional<Failure>, failure);
        server_.route("GET", "/api/v1/connections/active", response);
        try {
            QCOMPARE(await(remote_->activeConnection()).has_value(), false);
            // Reached only when nothing was thrown, so a row that expects a failure fails here. In
            // the other direction, an unexpected Failure is compared with an empty optional below
            // and fails there.
            QVERIFY(!failure);
        } catch (const Failure& thrown) {
            QCOMPARE(std::optional(thrown), failure);
        }
    }

private:
    static StaleRecordSteps noSteps() {
        // Calling clearing here means the data source took an ordinary answer for a stale record.
        // QFAIL only returns from the lambda, so the connect goes on, but the test is already
        // marked as failed.
        return StaleRecordSteps{.clearing = [](const QString&) { QFAIL("no stale record"); },
                                .cleared = []() -> QCoro::Task<> { co_return; }};
    }
    // None when the connect was granted.
    std::optional<ConnectFailure> connectFailure() {
        try {
            (void)await(remote_->connect(ConnectionRequest{.deviceId = "d-1"}, noSteps()));
        } catch (const ConnectFailure& failure) {
            // Returned as a copy, because the exception object ends with the handler. Exceptions
            // of other types are not caught and reach the test.
            return failure;
        }
        return std::nullopt;
    }
    // Method and path of every request since the test began.
    QByteArrayList sent() const {
        QByteArrayList lines;
        for (const RecordedRequest& request : server_.requests().mid(mark_))
            lines << request.method + " " + request.path;
        return lines;
    }

    TestHttpServer& server_;
    // Empty until initTestCase fills it, because the client must not exist before the storage is
    // cleared.
    std::unique_ptr<ConnectionRemoteDataSource> remote_;
    // Index into the server's requests of the first one belonging to the current test or row.
    qsizetype mark_ = 0;
};

int main(int argc, char* argv[]) {
    // The order matters: the application object must exist before Qt networking and event handling
    // are used, and the configuration must be set up for the server before qExec runs
    // initTestCase, which builds the client. On the way out the test object is destroyed before
    // the server it refers to.
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    ConnectionRemoteDataSourceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ConnectionRemoteDataSourceTest.moc"
