// Diagnostics of the real client against the devserver, driven through its automation socket: a connect
// the backend refuses reaches the devserver's diagnostics list, and the client's error records, only once
// the user shares diagnostics in the settings; before that nothing is sent and no record is written.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "SignedHttp.h"

#include <QFileInfo>
#include <QTest>
#include <algorithm>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const char* const kConnect = "POST /api/v1/connections/connect";

json diagnosticsOf(ClientSession& session) {
    json reports;
    session.insideNetwork(
        [&] { reports = SignedHttp(session.devServer()).admin("GET", "/admin/diagnostics").data; });
    return reports;
}

QString recordsOf(ClientSession& session) {
    return session.home() + "/.local/state/kestrow-vpn/errors.jsonl";
}

bool hasReport(const json& reports, const char* kind, const char* context) {
    return reports.is_array() && std::any_of(reports.begin(), reports.end(), [&](const json& report) {
               return report.value("kind", "") == kind && report.value("context", "") == context &&
                      report.value("message", "").starts_with("connect failed: ");
           });
}

// A tap on the dial, refused by the backend: the dial shows not connected again.
void failAConnect(ClientSession& session) {
    AutomationClient& client = session.automation();
    const qsizetype refusedBefore = session.devServer().output().count(QByteArray(kConnect) + " 503");
    clickWhenShown(client, "homeDial");
    QTRY_VERIFY_WITH_TIMEOUT(
        session.devServer().output().count(QByteArray(kConnect) + " 503") > refusedBefore, 20000);
    expectHomeStatus(client, "EXPOSED");
}

} // namespace

class DiagnosticsE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aFailedConnectIsReportedOnlyWithConsent() {
        const std::unique_ptr<ClientSession> session = signedInSession({.systemLocale = "en_US.UTF-8"});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        bool refusing = false;
        session->insideNetwork([&] {
            refusing = session->devServer().addFault(
                {.path = "/api/v1/connections/connect", .method = "POST", .status = 503});
        });
        QVERIFY(refusing);

        failAConnect(*session);
        if (QTest::currentTestFailed())
            return;

        // Sharing switched on: its record at the backend, answered (whatever the answer), comes after any
        // report of the failure would have.
        const qsizetype consentsBefore = session->clientOutput().count("/api/v1/users/me/consents");
        openSettings(client);
        if (QTest::currentTestFailed())
            return;
        // Off, once the tile has read the stored choice (it may sit below the fold).
        const AutomationClient::Poll off =
            client.waitFor("tileDiagnostics", "checked", isFalse, kSettleLimit);
        QVERIFY2(off.satisfied, describe(off.lastAnswer));
        clickWhenShown(client, "tileDiagnostics");
        const AutomationClient::Poll shared =
            client.waitFor("tileDiagnostics", "checked", isTrue, kSettleLimit);
        QVERIFY2(shared.satisfied, describe(shared.lastAnswer));
        // The request's line and its answer's line.
        QTRY_VERIFY_WITH_TIMEOUT(
            session->clientOutput().count("/api/v1/users/me/consents") >= consentsBefore + 2, 20000);
        const json unsent = diagnosticsOf(*session);
        QVERIFY2(unsent.is_array() && unsent.empty(), unsent.dump(2).c_str());
        QVERIFY(!QFileInfo::exists(recordsOf(*session)));

        clickWhenShown(client, "settingsBack");
        QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));
        failAConnect(*session);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(
            hasReport(diagnosticsOf(*session), "connect-failed", "vpn-connect http503") &&
                hasReport(diagnosticsOf(*session), "error", "vpn-connect http503"),
            diagnosticsOf(*session).dump(2).c_str(), 20000);
        QVERIFY(QFileInfo(recordsOf(*session)).size() > 0);
    }
};

QTEST_GUILESS_MAIN(DiagnosticsE2ETest)
#include "DiagnosticsE2ETest.moc"
