// The diagnostics service against the devserver: what a report carries; nothing sent or kept without
// consent; the same report within 30 seconds sent once, an error record's report once an hour; long
// messages cut but told apart whole; the memory's limit; no credential or address leaving; and a backend
// that refuses, which changes nothing for later reports.
//
// Reports go out without anybody waiting for them. To know that one was NOT sent, each check first sends
// a marker report of its own and waits for it: a report asked for earlier would have been sent before it.
#include "core/diagnostics/DiagnosticsService.h"

#include "Await.h"
#include "DevServerProcess.h"
#include "JsonCompare.h"
#include "SignedHttp.h"
#include "core/config/AppConfig.h"
#include "core/diagnostics/ErrorRecords.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The test clock starts here and moves when a test assigns now_, so a pause of 30 seconds or an
// hour passes without waiting for it.
const QDateTime kStart = QDateTime::fromString("2026-12-15T05:00:00.000Z", Qt::ISODateWithMs);
// received() drops reports by this context, so a test that used it for a report of its own would
// not see that report again.
const QString kMarkerContext = QStringLiteral("test-marker");
const QString kFailed = QStringLiteral("connect failed: Service unavailable");

// A missing member reads as an empty string, but the report must be a JSON object: value() throws
// on the null that withKind() returns when it finds nothing.
QString textOf(const json& report, const char* member) {
    return QString::fromStdString(report.value(member, std::string()));
}

} // namespace

// The devserver and its list of reports are shared by the whole run, while the service's
// configuration, clock, consent and record file are set up afresh before each test.
class DiagnosticsServiceTest : public QObject {
    Q_OBJECT
public:
    // Held by reference, so the server must outlive the test object; main() declares it first.
    explicit DiagnosticsServiceTest(DevServerProcess& server)
        : server_(server) {}

private slots:
    // Storage is emptied before the client is built on it, so nothing stored by an earlier run
    // takes part. A later check expects reports with a null userId.
    void initTestCase() {
        auto storage = std::make_shared<SecureStorage>();
        await(storage->clearAll());
        api_ = std::make_shared<ApiClient>(storage);
    }

    // Several tests make the same report at the same kStart and expect it to go out, so they rely
    // on nothing being remembered from the test before once configure() has run.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        consent_ = true;
        now_ = kStart;
        // The lambdas read consent_ and now_ at the time they are called, so a test changes either
        // by plain assignment and need not configure the service again.
        DiagnosticsService::configure({.consent = [this] { return consent_; },
                                       .api = api_,
                                       .records = std::make_shared<ErrorRecords>(recordsPath()),
                                       .now = [this] { return now_; }});
        // The devserver keeps its reports between tests. This count lets received() tell the new
        // ones from those already there.
        listedBefore_ = listed().size();
    }

    void withoutConsentNothingIsSentOrKept() {
        consent_ = false;
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        DiagnosticsService::reportBackend("TypeError: undefined", "qt", QString("at Home.qml:3"));
        QVERIFY(received().isEmpty());
        // received() has sent its marker by now, so this also shows that reportBackend() leaves no
        // record file behind, even while consent is given.
        QVERIFY(!QFileInfo::exists(recordsPath()));

        // Nothing of the refused report was remembered either: with consent it goes at once.
        consent_ = true;
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        QCOMPARE(kindsReceived(), QStringList({"connect-failed", "error"}));
    }

    // One call to report() reaches the backend twice, under its own kind and as "error", and
    // leaves one record on disk that is marked as sent.
    void aFailedConnectGoesOutAsAReportAndAnErrorRecord() {
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        const QList<json> reports = received();
        QCOMPARE(reports.size(), 2);
        for (const char* kind : {"connect-failed", "error"}) {
            // withKind() hands out a copy, so erasing members below leaves the list of reports as
            // it was.
            json report = withKind(reports, kind);
            QVERIFY2(report.is_object(), kind);
            QVERIFY(report["userId"].is_null());
            // The id and the time of arrival differ from run to run and userId was checked above;
            // without them the rest can be compared with fixed values.
            for (const char* member : {"id", "receivedAt", "userId"})
                report.erase(member);
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            COMPARE_JSON(report, (json{{"message", kFailed.toStdString()},
                                       {"context", "vpn-connect http503"},
                                       {"platform", "linux"},
                                       {"appVersion", "dev"},
                                       {"kind", kind}}));
        }
        const QList<json> records = storedRecords();
        QCOMPARE(records.size(), 1);
        QVERIFY(records[0]["message"] == kFailed.toStdString());
        QVERIFY(records[0]["reason"] == "vpn-connect http503");
        QVERIFY(records[0]["sent"] == true);
    }

    // Both pauses end exactly at their limit: at 30 s the report goes again while the error
    // record's is still held back, and at 3600 s both go again, which makes four.
    void aRepeatGoesOutOnlyAfterItsPause_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("29 s later") << 29 << QStringList({"connect-failed", "error"});
        QTest::newRow("30 s later") << 30 << QStringList({"connect-failed", "connect-failed", "error"});
        QTest::newRow("an hour later")
            << 3600 << QStringList({"connect-failed", "connect-failed", "error", "error"});
    }
    void aRepeatGoesOutOnlyAfterItsPause() {
        QFETCH(int, seconds);
        QFETCH(QStringList, kinds);
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        now_ = kStart.addSecs(seconds);
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        QCOMPARE(kindsReceived(), kinds);
        // Holding a repeat back concerns sending alone: the second call adds its record in every
        // row, even at 29 s.
        QCOMPARE(storedRecords().size(), 2);
    }

    // Both messages are 800 characters long and differ only after the first 500. Were repeats
    // recognised by the cut text, the second would count as a repeat and two reports would arrive,
    // not four: two messages, each under two kinds.
    void aLongMessageIsCutButToldApartWhole() {
        const QString shared(500, u'x');
        DiagnosticsService::report(shared + QString(300, u'a'), "vpn-connect", "connect-failed");
        DiagnosticsService::report(shared + QString(300, u'b'), "vpn-connect", "connect-failed");
        const QList<json> reports = received();
        QCOMPARE(reports.size(), 4);
        for (const json& report : reports)
            QCOMPARE(textOf(report, "message"), shared);
    }

    void aCrashReportCarriesItsStackWhenItHasOne_data() {
        QTest::addColumn<std::optional<QString>>("stack");
        QTest::newRow("with a stack") << std::optional<QString>("at onClicked (Home.qml:42)\n  at main");
        QTest::newRow("without") << std::optional<QString>();
    }
    void aCrashReportCarriesItsStackWhenItHasOne() {
        QFETCH(std::optional<QString>, stack);
        DiagnosticsService::reportBackend("TypeError: model is undefined", "qt", stack);
        const QList<json> reports = received();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(textOf(reports[0], "kind"), QString("crash"));
        QCOMPARE(textOf(reports[0], "context"), QString("qt"));
        // Without a stack the member is left out altogether, not sent as null or as an empty
        // string.
        QCOMPARE(reports[0].contains("stack"), bool(stack));
        if (stack)
            QCOMPARE(textOf(reports[0], "stack"), *stack);
        // A crash goes to the backend alone: no error record to send it a second time.
        QVERIFY(!QFileInfo::exists(recordsPath()));
    }

    // With 49 others the memory holds 50 reports, still knows "first" and holds its repeat back.
    // The 50th other makes 51, the memory is emptied, and "first" goes out a second time. The
    // clock stands still, so no pause can have run out instead.
    void theMemoryIsEmptiedPastFiftyReports_data() {
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("firstSent");
        QTest::newRow("fifty in all") << 49 << 1;
        QTest::newRow("fifty-one in all") << 50 << 2;
    }
    void theMemoryIsEmptiedPastFiftyReports() {
        QFETCH(int, others);
        QFETCH(int, firstSent);
        DiagnosticsService::reportBackend("first", "platform", std::nullopt);
        for (int i = 0; i < others; ++i)
            DiagnosticsService::reportBackend(QString("other %1").arg(i), "platform", std::nullopt);
        DiagnosticsService::reportBackend("first", "platform", std::nullopt);
        int sent = 0;
        // The comparison adds 1 for a match and 0 otherwise; the markers and the "other" reports
        // add nothing.
        for (const json& report : received())
            sent += textOf(report, "message") == "first";
        QCOMPARE(sent, firstSent);
    }

    void noCredentialOrAddressLeaves() {
        DiagnosticsService::report("connect failed: token=abc123def for ana@example.com via 203.0.113.7:443",
                                   "vpn-connect", "connect-failed");
        DiagnosticsService::reportBackend("refresh failed with Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOjF9.c2ln",
                                          "platform",
                                          QString("at https://api.kestrow.dev/api/v1/auth/refresh"));
        const QList<json> reports = received();
        QCOMPARE(reports.size(), 3);
        // The name before the equals sign stays and its value goes, while the address is replaced
        // together with its port.
        QCOMPARE(textOf(withKind(reports, "connect-failed"), "message"),
                 QString("connect failed: token=*** for *** via ***"));
        // The record file is searched along with the reports, because the message is also written
        // to disk and must be cleaned there too.
        QFile records(recordsPath());
        QVERIFY(records.open(QIODevice::ReadOnly));
        QByteArray everything = records.readAll();
        for (const json& report : reports)
            everything += QByteArray::fromStdString(report.dump());
        // Both long parts of the bearer value begin with "eyJ", so finding either one fails the
        // check.
        for (const char* secret : {"abc123def", "ana@example.com", "203.0.113.7", "eyJ", "api.kestrow.dev"})
            QVERIFY2(!everything.contains(secret), secret);
    }

    void aRefusedReportChangesNothingForLaterOnes() {
        // The server's output grows over the whole run, so refusals are counted from what it
        // already holds.
        const qsizetype refusedBefore = server_.output().count("/diagnostics/report 503");
        QVERIFY(server_.addFault({.path = "/api/v1/diagnostics/report", .method = "POST", .status = 503}));
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        // Both reports must have been refused before the fault is cleared; one arriving later
        // would be accepted and listed. The fault must then be gone before received() runs, since
        // its marker goes to the same path.
        QTRY_COMPARE(server_.output().count("/diagnostics/report 503") - refusedBefore, 2);
        QVERIFY(server_.clearFaults());

        // Not sent again by itself; the repeat after its pause goes, the error record's within its hour not.
        now_ = kStart.addSecs(30);
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        // The two refused reports are not in the devserver's list, so what remains is the repeat
        // made at 30 s. A refusal therefore still starts both pauses.
        QCOMPARE(kindsReceived(), QStringList({"connect-failed"}));
    }

    // consent_ stays true throughout, so it is the call with false that removes the file. The
    // checks follow without waiting: the record is on disk when report() returns and gone when
    // setCollectionEnabled(false) does.
    void withdrawingConsentRemovesTheRecords() {
        DiagnosticsService::report(kFailed, "vpn-connect http503", "connect-failed");
        QVERIFY(QFileInfo::exists(recordsPath()));
        DiagnosticsService::setCollectionEnabled(true);
        QVERIFY(QFileInfo::exists(recordsPath()));
        DiagnosticsService::setCollectionEnabled(false);
        QVERIFY(!QFileInfo::exists(recordsPath()));
    }

private:
    QString recordsPath() const { return dir_->filePath("state/kestrow-vpn/errors.jsonl"); }

    // Every report the devserver holds, newest first.
    QList<json> listed() {
        const HttpResult result = SignedHttp(server_).admin("GET", "/admin/diagnostics");
        // On failure QCOMPARE runs a bare return, which a function with a result can't contain,
        // hence the lambda. It leaves the lambda alone: the failure is recorded and listed() goes
        // on.
        [&] { QCOMPARE(result.status, 200); }();
        QList<json> reports;
        for (const json& report : result.data)
            reports << report;
        return reports;
    }

    // The reports this test function made, in the order they arrived, once everything asked for before
    // has been sent: after a marker report, which is then left out.
    QList<json> received() {
        // The marker needs consent even in a test that has withdrawn it, so consent is lent for
        // this one call and then put back.
        const bool consented = consent_;
        consent_ = true;
        // The number goes on rising across tests, so a marker is not held back as a repeat, nor
        // mistaken for an older one still in the list.
        const QString marker = QStringLiteral("marker %1").arg(++markers_);
        DiagnosticsService::reportBackend(marker, kMarkerContext, std::nullopt);
        consent_ = consented;
        const auto markerArrived = [&] {
            const QList<json> reports = listed();
            return std::any_of(reports.begin(), reports.end(),
                               [&](const json& report) { return textOf(report, "message") == marker; });
        };
        [&] { QTRY_VERIFY(markerArrived()); }();
        QList<json> reports = listed();
        // The list is newest first, so this test's reports are at the front: with 10 before and 13
        // now, the first 3 are taken. Reversing them gives the order of arrival.
        reports = reports.mid(0, reports.size() - listedBefore_);
        std::reverse(reports.begin(), reports.end());
        // Filtering by context also removes the markers of earlier received() calls in the same
        // test.
        reports.removeIf([](const json& report) { return textOf(report, "context") == kMarkerContext; });
        return reports;
    }

    QStringList kindsReceived() {
        QStringList kinds;
        for (const json& report : received())
            kinds << textOf(report, "kind");
        // Sorted so that expectations don't depend on which of a report's two kinds arrives first.
        kinds.sort();
        return kinds;
    }

    static json withKind(const QList<json>& reports, const char* kind) {
        for (const json& report : reports) {
            if (textOf(report, "kind") == kind)
                return report;
        }
        return json();
    }

    // A missing file counts as no records. Parsing runs with exceptions off, so a damaged line
    // becomes a discarded value that still counts towards the size instead of ending the test.
    QList<json> storedRecords() const {
        QFile file(recordsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<json> records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                records << json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        }
        return records;
    }

    DevServerProcess& server_;
    std::shared_ptr<ApiClient> api_;
    std::unique_ptr<QTemporaryDir> dir_;
    bool consent_ = true;
    QDateTime now_;
    qsizetype listedBefore_ = 0;
    int markers_ = 0;
};

// The server's address and signing key are known once it has been created, and the configuration
// must hold them before initTestCase() builds the client. The objects are destroyed in reverse
// order: the test, then the server, then the application.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DevServerProcess server;
    AppConfig config;
    config.apiBaseUrl = server.baseUrl();
    config.signingSecret = QString::fromLatin1(server.signingKey());
    AppConfig::initialize(config);
    DiagnosticsServiceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "DiagnosticsServiceTest.moc"
