// Loading the feature switches at start-up: the cache first, then the backend's answer, which replaces
// and re-caches the map; no failure of the backend ever stops the start.
#include "Await.h"
#include "TestHttpServer.h"
#include "core/flags/FeatureFlags.h"
#include "core/network/HttpClient.h"
#include "core/network/PinningTransport.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

// Runs FeatureFlags::load against a loopback server and a preference file in a temporary folder,
// then looks at the flags and at what the cache holds. The flags are static and outlive a slot, so
// init applies an empty map to bring back the defaults before each row. The default of killSwitch
// is true and the cached maps say false, which shows whether the cache or the defaults won.
class FeatureFlagsLoadTest : public QObject {
    Q_OBJECT
private slots:
    void init() { FeatureFlags::apply(json::object()); }

    void answerReplacesAndRecachesTheMap() {
        TestHttpServer server;
        // "yes" is not a boolean, and killSwitch is left out although the cache has it as false.
        server.route("GET", "/api/v1/settings/features",
                     CannedResponse{200, R"({"adBlocking":"yes","beta":true})"});
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        QVERIFY(preferences.setString(FeatureFlags::kPreferenceKey, R"({"killSwitch":false})"));
        PinningTransport transport({});
        HttpClient backend(transport, {server.baseUrl().toString() + "/api/v1", {}, {}, {}});

        await(FeatureFlags::load(preferences, backend));

        // True is the default: the answer replaces the cached map and isn't merged into it, or the
        // cached false would have survived.
        QVERIFY(FeatureFlags::killSwitch());
        // A known flag with a value of the wrong type ends up off.
        QVERIFY(!FeatureFlags::adBlocking());
        QVERIFY(FeatureFlags::isEnabled("beta"));
        // The cache gets the completed map, not the raw answer: killSwitch is written although the
        // backend left it out, and "yes" has become false.
        const json cached = json::parse(preferences.getString(FeatureFlags::kPreferenceKey)->toStdString());
        QVERIFY(cached["killSwitch"] == true);
        QVERIFY(cached["adBlocking"] == false);
        QVERIFY(cached["beta"] == true);
    }

    // Whatever goes wrong with the backend, the cached map (or the defaults) stays.
    void failuresKeepWhatWasThere_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("cached");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("server error, cache") << 500 << QByteArray("{}") << R"({"killSwitch":false})" << false;
        QTest::newRow("answer not a map, cache")
            << 200 << QByteArray("[false]") << R"({"killSwitch":false})" << false;
        QTest::newRow("answer not JSON, cache")
            << 200 << QByteArray("{oops") << R"({"killSwitch":false})" << false;
        QTest::newRow("unreachable, no cache") << 0 << QByteArray() << "" << true;
        // A cache that can't be parsed counts as no cache, so the defaults apply.
        QTest::newRow("unreachable, cache not JSON") << 0 << QByteArray() << "{killSwitch" << true;
    }
    void failuresKeepWhatWasThere() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, cached);
        QFETCH(bool, killSwitch);
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        if (!cached.isEmpty())
            QVERIFY(preferences.setString(FeatureFlags::kPreferenceKey, cached));
        QUrl base;
        std::unique_ptr<TestHttpServer> server = std::make_unique<TestHttpServer>();
        // The address is read while the server lives. Destroying it afterwards leaves a
        // well-formed address where nobody listens, so the connection fails at once.
        base = server->baseUrl();
        if (status == 0)
            server.reset();
        else
            server->route("GET", "/api/v1/settings/features", CannedResponse{status, body});
        PinningTransport transport({});
        HttpClient backend(transport, {base.toString() + "/api/v1", {}, {}, {}});

        await(FeatureFlags::load(preferences, backend));

        QCOMPARE(FeatureFlags::killSwitch(), killSwitch);
        // None of the cached maps names this flag, so it shows that a partial map leaves the
        // others at their defaults.
        QVERIFY(FeatureFlags::splitTunneling());
        // The stored text must stay as it was, even when it isn't JSON. A missing entry reads as
        // an empty text, which matches the rows without a cache.
        QCOMPARE(preferences.getString(FeatureFlags::kPreferenceKey).value_or(QString()), cached);
    }
};

QTEST_GUILESS_MAIN(FeatureFlagsLoadTest)
#include "FeatureFlagsLoadTest.moc"
