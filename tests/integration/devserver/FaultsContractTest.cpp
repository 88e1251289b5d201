// Faults the tests make the devserver answer through its admin endpoint: a matching request gets the
// fault's status and body instead of its real answer until the faults are cleared, on a connection that then
// closes; others are untouched.
#include "DevServerProcess.h"
#include "JsonCompare.h"
#include "SignedHttp.h"

#include <QTest>

using kestrow::testing::DevServerProcess;
using kestrow::testing::HttpResult;
using kestrow::testing::SignedHttp;
using json = nlohmann::ordered_json;

namespace {

HttpResult signIn(SignedHttp& http) {
    return http.post("/auth/login", json{{"identifier", DevServerProcess::kDemoEmail.toStdString()},
                                         {"password", DevServerProcess::kDemoPassword.toStdString()}});
}

} // namespace

class FaultsContractTest : public QObject {
    Q_OBJECT
private slots:
    void aFaultAnswersMatchingRequestsUntilCleared_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("matches");
        QTest::newRow("any method") << "/api/v1/auth/login"
                                    << "" << true;
        QTest::newRow("the request's method") << "/api/v1/auth/login"
                                              << "POST" << true;
        QTest::newRow("another method") << "/api/v1/auth/login"
                                        << "GET" << false;
        QTest::newRow("another path") << "/api/v1/auth/register"
                                      << "" << false;
    }
    void aFaultAnswersMatchingRequestsUntilCleared() {
        QFETCH(QString, path);
        QFETCH(QString, method);
        QFETCH(bool, matches);
        DevServerProcess server;
        SignedHttp http(server);
        const json body{{"statusCode", 503}, {"message", "Down for maintenance"}};
        QVERIFY(server.addFault({.path = path, .method = method, .status = 503, .body = body}));

        const HttpResult faulty = signIn(http);
        if (matches) {
            QCOMPARE(faulty.status, 503);
            COMPARE_JSON(faulty.data, body);
            // The fault answers before the request's body is read, so the connection must not be reused:
            // the unread body would be taken for the next request.
            QVERIFY(faulty.headers.contains({"Connection", "close"}));
        } else {
            QCOMPARE(faulty.status, 200);
        }
        QVERIFY(server.clearFaults());
        QCOMPARE(signIn(http).status, 200);
    }
};

QTEST_GUILESS_MAIN(FaultsContractTest)
#include "FaultsContractTest.moc"
