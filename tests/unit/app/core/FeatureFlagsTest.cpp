// Feature switches: defaults, the replace-not-merge rule, what counts as "on", and the cache.
#include "core/features/FeatureFlags.h"

#include "Await.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::FeatureFlags;
using kestrow::PreferenceStore;
using kestrow::testing::await;
using json = nlohmann::ordered_json;

class FeatureFlagsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { FeatureFlags::apply(json::object()); }

    void everySwitchDefaultsToTrue() {
        for (const QString& name : FeatureFlags::names())
            QVERIFY2(FeatureFlags::isEnabled(name), qPrintable(name));
        QVERIFY(FeatureFlags::adBlocking() && FeatureFlags::privacyDashboard() &&
                FeatureFlags::internetHealth() && FeatureFlags::smartAutoConnect() &&
                FeatureFlags::autoConnectOnBoot() && FeatureFlags::autoConnectOnNetworkChange() &&
                FeatureFlags::killSwitch() && FeatureFlags::splitTunneling());
    }

    void onlyBooleanTrueSwitchesOn_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("text true") << "\"true\"" << false;
        QTest::newRow("number 1") << "1" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("object") << "{}" << false;
    }
    void onlyBooleanTrueSwitchesOn() {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        FeatureFlags::apply(json::parse(QStringLiteral("{\"killSwitch\": %1}").arg(value).toStdString()));
        QCOMPARE(FeatureFlags::killSwitch(), enabled);
        QVERIFY(FeatureFlags::splitTunneling());
    }

    void aNewMapReplacesTheOld() {
        FeatureFlags::apply(json{{"killSwitch", false}, {"betaThing", true}});
        QVERIFY(!FeatureFlags::killSwitch());
        QVERIFY(FeatureFlags::isEnabled("betaThing"));

        FeatureFlags::apply(json{{"adBlocking", false}});
        QVERIFY(FeatureFlags::killSwitch());
        QVERIFY(!FeatureFlags::adBlocking());
        QVERIFY(!FeatureFlags::isEnabled("betaThing"));
        QVERIFY(!FeatureFlags::isEnabled("neverHeardOf"));
    }

    void loadAppliesTheCache_data() {
        QTest::addColumn<QString>("cached");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("valid map") << R"({"killSwitch":false,"adBlocking":true})" << false;
        QTest::newRow("not JSON") << "{killSwitch" << true;
        QTest::newRow("JSON but not a map") << "[false]" << true;
    }
    void loadAppliesTheCache() {
        QFETCH(QString, cached);
        QFETCH(bool, killSwitch);
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        QVERIFY(preferences.setString(FeatureFlags::kPreferenceKey, cached));
        await(FeatureFlags::load(preferences));
        QCOMPARE(FeatureFlags::killSwitch(), killSwitch);
        QVERIFY(FeatureFlags::adBlocking());
    }

    void cacheRoundTripsThroughJson() {
        FeatureFlags::apply(json{{"killSwitch", false}, {"betaThing", true}});
        const json cached = FeatureFlags::toJson();
        FeatureFlags::apply(json::object());
        FeatureFlags::apply(cached);
        QVERIFY(!FeatureFlags::killSwitch());
        QVERIFY(FeatureFlags::isEnabled("betaThing"));
    }
};

QTEST_GUILESS_MAIN(FeatureFlagsTest)
#include "FeatureFlagsTest.moc"
