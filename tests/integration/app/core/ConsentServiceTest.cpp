// The consent service against a loopback backend: when the gate is due, what accepting stores and
// switches, and the reports — all three sent in order, marked as sent only when every one succeeded,
// and nothing sent when there is nothing new to report.
#include "core/consent/ConsentService.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "TestHttpServer.h"
#include "core/diagnostics/DiagnosticsService.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Drives the consent service with a real API client and a real preference file against a local
// HTTP server. init gives every test function and data row a fresh file and service, while the
// server, its log of requests and the API client last for the whole run; each test therefore looks
// only at the reports logged since its own init. Preferences are read back directly to see what
// the service stored, and answerFailing decides which of the reports the server turns down.
const QByteArray kConsents = "/api/v1/users/me/consents";

// The body a report must have. Objects of this JSON type keep their insertion order and compare by
// it, so the fields must also arrive in this order.
json consent(const char* type, bool granted) {
    return {{"consentType", type}, {"granted", granted}, {"version", "2026-06"}};
}

} // namespace

class ConsentServiceTest : public QObject {
    Q_OBJECT
public:
    explicit ConsentServiceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        auto storage = std::make_shared<SecureStorage>();
        // Cleared before the API client is built on it, so nothing stored by an earlier run can
        // influence the requests.
        await(storage->clearAll());
        api_ = std::make_shared<ApiClient>(storage);
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        consent_ = std::make_unique<ConsentService>(*preferences_, api_);
        // The route outlives a test function, so a failure set up by the previous one must be
        // taken back here.
        answerFailing({});
        sentBefore_ = server_.count("POST", kConsents);
    }

    void reConsentIsDue_data() {
        // An empty optional means that the key is not written at all, which differs from a stored
        // false; an empty version likewise leaves its key out.
        QTest::addColumn<std::optional<bool>>("accepted");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("due");
        QTest::newRow("nothing stored") << std::optional<bool>() << "" << true;
        QTest::newRow("current version") << std::optional(true) << "2026-06" << false;
        QTest::newRow("older version") << std::optional(true) << "2025-11" << true;
        QTest::newRow("no version") << std::optional(true) << "" << true;
        // Even with the current version stored, a refusal keeps the gate due: it takes both an
        // acceptance and the version 2026-06 to pass.
        QTest::newRow("declined") << std::optional(false) << "2026-06" << true;
    }
    void reConsentIsDue() {
        QFETCH(std::optional<bool>, accepted);
        QFETCH(QString, version);
        QFETCH(bool, due);
        if (accepted)
            QVERIFY(preferences_->setBool(ConsentService::kTermsAcceptedKey, *accepted));
        if (!version.isEmpty())
            QVERIFY(preferences_->setString(ConsentService::kVersionKey, version));
        QCOMPARE(consent_->needsReConsent(), due);
    }

    void acceptingStoresAndSwitchesCollection_data() {
        QTest::addColumn<bool>("crash");
        QTest::newRow("with crash reports") << true;
        QTest::newRow("without crash reports") << false;
    }
    void acceptingStoresAndSwitchesCollection() {
        QFETCH(bool, crash);
        // Starts from the opposite state, since the switch belongs to the process and not to the
        // service; a save that left it alone would fail below.
        DiagnosticsService::setCollectionEnabled(!crash);
        QVERIFY(consent_->save(crash));
        QCOMPARE(preferences_->getBool(ConsentService::kTermsAcceptedKey), std::optional(true));
        QCOMPARE(preferences_->getBool(ConsentService::kCrashConsentKey), std::optional(crash));
        QCOMPARE(preferences_->getString(ConsentService::kVersionKey), std::optional<QString>("2026-06"));
        // Saving stores an explicit false, not a missing key. The sync relies on that difference
        // to know that there is something to report.
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(false));
        QCOMPARE(DiagnosticsService::isCollectionEnabled(), crash);
        QVERIFY(!consent_->needsReConsent());
        QCOMPARE(sent().size(), 0);
    }

    void storedChoiceIsAppliedWithoutArgument() {
        // Writes the key directly instead of through save, so that only applyCrashConsent can have
        // switched collection on.
        QVERIFY(preferences_->setBool(ConsentService::kCrashConsentKey, true));
        DiagnosticsService::setCollectionEnabled(false);
        consent_->applyCrashConsent();
        QVERIFY(DiagnosticsService::isCollectionEnabled());
        // An argument wins over the stored choice, which is still true here.
        consent_->applyCrashConsent(false);
        QVERIFY(!DiagnosticsService::isCollectionEnabled());
    }

    void allThreeAreReportedInOrder() {
        // Declining crash reports affects the analytics report alone; terms and privacy policy are
        // reported as granted either way.
        QVERIFY(consent_->save(false));
        await(consent_->syncToBackend());
        const QList<RecordedRequest> requests = sent();
        QCOMPARE(requests.size(), 3);
        QVERIFY(json::parse(requests[0].body.toStdString()) == consent("terms_of_service", true));
        QVERIFY(json::parse(requests[1].body.toStdString()) == consent("privacy_policy", true));
        QVERIFY(json::parse(requests[2].body.toStdString()) == consent("analytics", false));
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(true));

        // The first sync stored the mark, so the second sends nothing and the count stays at 3.
        await(consent_->syncToBackend());
        QCOMPARE(sent().size(), 3);
    }

    void anyFailureLeavesItToTheNextStart_data() {
        QTest::addColumn<QByteArray>("failing");
        QTest::newRow("terms") << QByteArray("terms_of_service");
        QTest::newRow("privacy") << QByteArray("privacy_policy");
        QTest::newRow("analytics") << QByteArray("analytics");
    }
    void anyFailureLeavesItToTheNextStart() {
        QFETCH(QByteArray, failing);
        QVERIFY(consent_->save(true));
        answerFailing(failing);
        await(consent_->syncToBackend());
        // A failed report does not stop the ones after it: even when the first is refused, all
        // three are sent.
        QCOMPARE(sent().size(), 3);
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(false));

        answerFailing({});
        await(consent_->syncToBackend());
        // The retry repeats all three reports, not just the failed one, so the count goes from 3
        // to 6.
        QCOMPARE(sent().size(), 6);
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(true));
    }

    void nothingIsSentWithoutNewConsent_data() {
        QTest::addColumn<std::optional<bool>>("synced");
        QTest::newRow("never accepted") << std::optional<bool>();
        QTest::newRow("already reported") << std::optional(true);
    }
    void nothingIsSentWithoutNewConsent() {
        QFETCH(std::optional<bool>, synced);
        // Terms are accepted in both rows, so the sync mark alone decides. When it is missing,
        // nothing has been saved for reporting, and the sync must neither send nor create it.
        QVERIFY(preferences_->setBool(ConsentService::kTermsAcceptedKey, true));
        if (synced)
            QVERIFY(preferences_->setBool(ConsentService::kSyncedKey, *synced));
        await(consent_->syncToBackend());
        QCOMPARE(sent().size(), 0);
        QCOMPARE(preferences_->getBool(ConsentService::kSyncedKey), synced);
    }

    void changingCrashConsentReportsAnalytics() {
        // Unlike save, this change is reported at once, and with the analytics report only.
        await(consent_->setCrashConsent(true));
        QCOMPARE(preferences_->getBool(ConsentService::kCrashConsentKey), std::optional(true));
        QVERIFY(DiagnosticsService::isCollectionEnabled());
        const QList<RecordedRequest> requests = sent();
        QCOMPARE(requests.size(), 1);
        QVERIFY(json::parse(requests[0].body.toStdString()) == consent("analytics", true));
    }

private:
    // Reports of the named consent type fail with a 500; every other report is accepted.
    void answerFailing(QByteArray failing) {
        // The handler runs long after this function has returned, so it holds its own copy of the
        // name.
        server_.route("POST", kConsents, [failing](const RecordedRequest& request) {
            // An empty byte array counts as contained in every body, so without the first check
            // "nothing fails" would turn into "everything fails".
            const bool fails = !failing.isEmpty() && request.body.contains(failing);
            return CannedResponse{fails ? 500 : 201, fails ? R"({"message":"down"})" : "{}"};
        });
    }
    // The consent reports this test function sent.
    QList<RecordedRequest> sent() const {
        QList<RecordedRequest> reports;
        for (const RecordedRequest& request : server_.requests()) {
            if (request.method == "POST" && request.path == kConsents)
                reports << request;
        }
        // With 3 reports logged before this test function and 9 by now, this returns the last 6.
        // The filter above has to match the same method and path that init counted, or the offset
        // would be wrong.
        return reports.mid(sentBefore_);
    }

    // Owned by main, where it is declared before the test object and so outlives it.
    TestHttpServer& server_;
    std::shared_ptr<ApiClient> api_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<ConsentService> consent_;
    int sentBefore_ = 0;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    // Needs the running server for its address, and must come before the test functions, whose API
    // client talks to that server.
    initializeAppConfigFor(server);
    ConsentServiceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ConsentServiceTest.moc"
