// The consent gate against a loopback backend: Continue only with the terms ticked, and pressing it
// stores the consent, reports it in the background, adopts a running tunnel and goes home.
#include "features/auth/presentation/ConsentViewModel.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "RecordingNavigator.h"
#include "TestHttpServer.h"
#include "core/consent/ConsentService.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QByteArray kConsents = "/api/v1/users/me/consents";

} // namespace

class ConsentViewModelTest : public QObject {
    Q_OBJECT
public:
    // The server comes in from main() because the app config has to point at it before any slot
    // runs.
    explicit ConsentViewModelTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // The 201 route is set once and stays for the whole run, so the server's request count grows
    // from one test or data row to the next.
    void initTestCase() {
        auto storage = std::make_shared<SecureStorage>();
        await(storage->clearAll());
        api_ = std::make_shared<ApiClient>(storage);
        server_.route("POST", kConsents, CannedResponse{201, "{}"});
    }

    // Each data row gets its own preferences file in a new directory. Without that, the accepted
    // terms stored by "only terms" would still be there for a row that expects the key to be
    // absent.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        navigation_ = RecordingNavigator();
        connectionChecks_ = 0;
        model_ = std::make_unique<ConsentViewModel>(std::make_shared<ConsentService>(*preferences_, api_),
                                                    navigation_.navigator(), [this] { ++connectionChecks_; });
    }

    void continueNeedsTheTerms_data() {
        QTest::addColumn<bool>("terms");
        QTest::addColumn<bool>("diagnostics");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing ticked") << false << false << false;
        QTest::newRow("only diagnostics") << false << true << false;
        QTest::newRow("only terms") << true << false << true;
        QTest::newRow("both") << true << true << true;
    }
    void continueNeedsTheTerms() {
        QFETCH(bool, terms);
        QFETCH(bool, diagnostics);
        QFETCH(bool, enabled);
        model_->setAcceptTerms(terms);
        model_->setShareDiagnostics(diagnostics);
        QCOMPARE(model_->canContinue(), enabled);
        // submit() is called on the disabled rows too. That shows the model itself refuses without
        // the terms, whatever the button does: "only diagnostics" must leave no navigation and no
        // stored key.
        model_->submit();
        QCOMPARE(navigation_.visited().size(), enabled ? 1 : 0);
        QCOMPARE(preferences_->contains(ConsentService::kTermsAcceptedKey), enabled);
        // The background report ends before the next row replaces its store.
        if (enabled)
            QTRY_COMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(true));
    }

    void continueStoresReportsAndGoesHome() {
        // Other tests post to the same server, so only the difference counts: with 6 requests
        // already seen, the wait below ends at 9.
        const int before = server_.count("POST", kConsents);
        model_->setAcceptTerms(true);
        model_->setShareDiagnostics(true);
        model_->submit();
        // No event loop has run since submit(), so the checks down to the stored crash consent
        // hold before the server can answer. Going home does not wait for the report.
        QVERIFY(model_->saving());
        QVERIFY(!model_->canContinue());
        QCOMPARE(navigation_.visited(), QStringList({"go /home"}));
        QCOMPARE(connectionChecks_, 1);
        QCOMPARE(preferences_->getBool(ConsentService::kCrashConsentKey), std::optional(true));
        QTRY_COMPARE(server_.count("POST", kConsents), before + 3);
        QTRY_COMPARE(preferences_->getBool(ConsentService::kSyncedKey), std::optional(true));

        // The terms are still ticked, yet a second press after the report has ended must not
        // navigate again.
        model_->submit();
        QCOMPARE(navigation_.visited().size(), 1);
    }

private:
    TestHttpServer& server_;
    std::shared_ptr<ApiClient> api_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    RecordingNavigator navigation_;
    int connectionChecks_ = 0;
    // Declared last so that it is destroyed first, while the store, the navigator and the counter
    // its callback increments still exist.
    std::unique_ptr<ConsentViewModel> model_;
};

// A hand-written main is needed because the config takes its address from a server that is already
// running.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    ConsentViewModelTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ConsentViewModelTest.moc"
