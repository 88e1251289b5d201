// The catalogue's backend calls through the real ApiClient against a loopback server: what each answer
// decodes to and which Failure each fault becomes, and the dedicated list that never fails.
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"

#include "Await.h"
#include "TestHttpServer.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The two nodes carry different optional fields: "a" has a hostname and port but no protocol, "b"
// has a protocol but neither of the others. Decoding both shows that these fields may be absent.
const QByteArray kTwoNodes = R"([{"id":"a","name":"A","country":"DE","hostname":"a.example.net","port":8443},
                                  {"id":"b","name":"B","country":"NL","protocol":"nembra"}])";

QStringList idsOf(const QList<VpnNodeModel>& nodes) {
    QStringList ids;
    for (const VpnNodeModel& node : nodes)
        ids << node.id();
    return ids;
}

// Turns a thrown Failure into a value that QCOMPARE can check. A call that succeeds gives nullopt,
// which never equals an expected Failure, and an exception of another type passes through
// uncaught.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> call) {
    try {
        await(std::move(call));
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure;
    }
}

} // namespace

// QTest::addColumn and QFETCH store values by meta-type, so Failure has to be declared here,
// outside any namespace block and before the data tables use it.
Q_DECLARE_METATYPE(Failure)

class VpnRemoteDataSourceTest : public QObject {
    Q_OBJECT
public:
    explicit VpnRemoteDataSourceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        storage_ = std::make_shared<SecureStorage>();
        // Cleared before the client is built, so tokens left by an earlier run can't affect the
        // requests.
        await(storage_->clearAll());
        remote_ = std::make_unique<VpnRemoteDataSource>(std::make_shared<ApiClient>(storage_));
    }

    void nodesAreDecodedInOrder() {
        server_.route("GET", "/api/v1/locations", CannedResponse{200, kTwoNodes});
        const QList<VpnNodeModel> nodes = await(remote_->getNodes());
        QCOMPARE(idsOf(nodes), QStringList({"a", "b"}));
        QCOMPARE(nodes[0].hostname(), QString("a.example.net"));
        QCOMPARE(nodes[0].port(), 8443);
        QCOMPARE(nodes[1].protocol(), QString("nembra"));
        // No other route is set up, so the recommended node is the first element of the same
        // locations list.
        QCOMPARE(await(remote_->getRecommended()).id(), QString("a"));
    }

    void nullListIsEmpty() {
        server_.route("GET", "/api/v1/locations", CannedResponse{200, "null"});
        QCOMPARE(await(remote_->getNodes()).size(), 0);
        // A null body counts as an empty list, which is a valid answer for getNodes() but leaves
        // getRecommended() with no first element to return.
        QCOMPARE(failureOf(remote_->getRecommended()), Failure(UnknownFailure()));
    }

    void faultsBecomeFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Failure>("expected");
        QTest::newRow("empty list, recommended only") << 200 << QByteArray("[]") << Failure(UnknownFailure());
        // The list must be the top-level value; an object wrapping one is refused even with status
        // 200.
        QTest::newRow("not a list") << 200 << QByteArray(R"({"nodes":[]})") << Failure(UnknownFailure());
        // The port is a string where a number is expected, and that one bad field fails the whole
        // call.
        QTest::newRow("an element of the wrong type")
            << 200 << QByteArray(R"([{"id":"a","name":"A","country":"DE","port":"443"}])")
            << Failure(UnknownFailure());
        // The failure's text comes from the body, either from a top-level "message" as here or
        // from one nested under "error" as in the next row. The 404 row has neither and expects
        // the plain failure.
        QTest::newRow("server error") << 503 << QByteArray(R"({"message":"Catalogue offline"})")
                                      << Failure(ServerFailure("Catalogue offline"));
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"error":{"message":"Plan expired"}})")
                                   << Failure(PermissionFailure("Plan expired"));
        QTest::newRow("not found") << 404 << QByteArray("{}") << Failure(NotFoundFailure());
    }
    void faultsBecomeFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Failure, expected);
        server_.route("GET", "/api/v1/locations", CannedResponse{status, body});
        // For getNodes() an empty list is a success, so that row checks the recommended node
        // alone.
        if (body != "[]")
            QCOMPARE(failureOf(remote_->getNodes()), expected);
        QCOMPARE(failureOf(remote_->getRecommended()), expected);
    }

    // Whatever goes wrong, the dedicated list is simply empty.
    void dedicatedNodesNeverFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list") << 200 << QByteArray(R"([{"id":"dip","name":"D","country":"DE",
            "ipAddress":"192.0.2.5","isDedicated":true}])")
                              << QStringList({"dip"});
        QTest::newRow("null") << 200 << QByteArray("null") << QStringList();
        QTest::newRow("server error") << 500 << QByteArray("{}") << QStringList();
        // The first element is valid but is dropped along with the bad one: a decoding error
        // empties the whole list.
        QTest::newRow("an element of the wrong type")
            << 200 << QByteArray(R"([{"id":"dip","name":"D","country":"DE"},{"id":1}])") << QStringList();
    }
    void dedicatedNodesNeverFail() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        server_.route("GET", "/api/v1/dedicated-ip/servers", CannedResponse{status, body});
        // Awaited without failureOf(), so the call has to complete normally for the faulty rows
        // too.
        const QList<VpnNodeModel> nodes = await(remote_->getDedicatedNodes());
        QCOMPARE(idsOf(nodes), expected);
        // The address arrives as "ipAddress" and is read back through hostname(). The guard keeps
        // nodes[0] from being read in the rows that expect an empty list.
        if (!nodes.isEmpty())
            QCOMPARE(nodes[0].hostname(), QString("192.0.2.5"));
    }

private:
    // Held by reference and not owned; main() creates the server before the test object, so it
    // outlives it.
    TestHttpServer& server_;
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<VpnRemoteDataSource> remote_;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    AppConfig config;
    // The base URL already includes /api/v1, which is why the tests register routes under the full
    // path. The configuration must be in place before initTestCase() creates the client.
    config.apiBaseUrl = server.baseUrl().toString() + "/api/v1";
    config.signingSecret = QString("0123456789abcdef").repeated(8);
    AppConfig::initialize(config);
    VpnRemoteDataSourceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "VpnRemoteDataSourceTest.moc"
