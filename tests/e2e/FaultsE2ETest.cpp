// Faults of the backend and of the helper through the real client: each leaves a clear state the user is
// told about, and nothing the user gave is lost. What the user saw is printed for the record.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "helper/HelperFixture.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(DevServerProcess::Fault)

namespace {

const char* const kLogin = "/api/v1/auth/login";

} // namespace

class FaultsE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    // The backend failing a sign-in in each way it can: the form stays with what was typed, the user reads
    // why, and the same press signs in once the backend is well again.
    void aBackendFaultKeepsTheFormAndSaysSo_data() {
        QTest::addColumn<DevServerProcess::Fault>("fault");
        QTest::addColumn<int>("limitMs");
        const DevServerProcess::Fault login{.path = kLogin, .method = "POST"};
        auto with = [&](auto change) {
            DevServerProcess::Fault fault = login;
            change(fault);
            return fault;
        };
        QTest::newRow("server error") << with([](auto& f) {
            f.body = {{"message", "Service unavailable"}};
        }) << 20000;
        QTest::newRow("garbage instead of JSON") << with([](auto& f) {
            f.status = 200;
            f.raw = QString("<html><body>502 Bad Gateway</body></html>");
        }) << 20000;
        QTest::newRow("connection dropped mid-body") << with([](auto& f) { f.drop = true; }) << 20000;
        // Past the client's 30-second receive limit.
        QTest::newRow("slower than the limits") << with([](auto& f) { f.delayMs = 33000; }) << 45000;
    }
    void aBackendFaultKeepsTheFormAndSaysSo() {
        QFETCH(DevServerProcess::Fault, fault);
        QFETCH(int, limitMs);
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        bool faulty = false;
        session->insideNetwork([&] { faulty = session->devServer().addFault(fault); });
        QVERIFY(faulty);

        AutomationClient& client = session->automation();
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        const std::optional<QString> told = shownFailure(client, std::chrono::milliseconds(limitMs));
        QVERIFY2(told && !told->isEmpty(), "no failure shown");
        qInfo("%s: the message bar says \"%s\"", QTest::currentDataTag(), qPrintable(*told));
        QCOMPARE(locationOf(client), QString("/login"));
        QCOMPARE(textOf(client, "loginEmail"), QString(DevServerProcess::kDemoEmail));
        QCOMPARE(textOf(client, "loginPassword"), QString(DevServerProcess::kDemoPassword));
        QVERIFY(isTrue(value(client, "loginSubmit", "enabled")));

        bool cleared = false;
        session->insideNetwork([&] { cleared = session->devServer().clearFaults(); });
        QVERIFY(cleared);
        clickWhenShown(client, "loginSubmit");
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
    }

    // The helper killed under a connected tunnel: the dial leaves PROTECTED and the user reads why.
    void aHelperKilledWhileConnectedIsNoLongerProtected() {
        const std::unique_ptr<ClientSession> session =
            signedInSession({.helper = true, .systemLocale = "en_US.UTF-8"});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;
        session->helper()->crash();
        expectHomeStatus(client, "EXPOSED");
        const std::optional<QString> told = shownFailure(client, kSettleLimit);
        QCOMPARE(told.value_or(QString()), QString("The tunnel stopped. Tap to connect again."));
        QVERIFY(!session->network().interfaceWithAddress(kTunnelAddress));
    }
};

QTEST_GUILESS_MAIN(FaultsE2ETest)
#include "FaultsE2ETest.moc"
