// Feature switches: defaults, the replace-not-merge rule and what counts as "on".
#include "core/flags/FeatureFlags.h"

#include <QTest>

using kestrow::FeatureFlags;
using json = nlohmann::ordered_json;

class FeatureFlagsTest : public QObject {
    Q_OBJECT
private slots:
    // The switches are static and shared by all tests, so an empty map puts them back to their
    // defaults before each test and data row.
    void init() { FeatureFlags::apply(json::object()); }

    void everySwitchDefaultsToTrue() {
        for (const QString& name : FeatureFlags::names())
            QVERIFY2(FeatureFlags::isEnabled(name), qPrintable(name));
        // The named accessors are checked apart from the list, so one that asks for a wrong name
        // would show up here.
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
        // A member that is present but null is off, unlike a missing one, which keeps its default.
        QTest::newRow("null") << "null" << false;
        QTest::newRow("object") << "{}" << false;
    }
    void onlyBooleanTrueSwitchesOn() {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        // The row's text is pasted in as raw JSON: 1 gives {"killSwitch": 1}, a number and not a
        // Boolean.
        FeatureFlags::apply(json::parse(QStringLiteral("{\"killSwitch\": %1}").arg(value).toStdString()));
        QCOMPARE(FeatureFlags::killSwitch(), enabled);
        QVERIFY(FeatureFlags::splitTunneling());
    }

    void aNewMapReplacesTheOld() {
        FeatureFlags::apply(json{{"killSwitch", false}, {"betaThing", true}});
        QVERIFY(!FeatureFlags::killSwitch());
        QVERIFY(FeatureFlags::isEnabled("betaThing"));

        FeatureFlags::apply(json{{"adBlocking", false}});
        // On again because the new map does not mention it; a merge would have kept the earlier
        // false.
        QVERIFY(FeatureFlags::killSwitch());
        QVERIFY(!FeatureFlags::adBlocking());
        // A name outside the built-in list has no default to fall back on, so it is off unless the
        // current map turns it on.
        QVERIFY(!FeatureFlags::isEnabled("betaThing"));
        QVERIFY(!FeatureFlags::isEnabled("neverHeardOf"));
    }

    void cacheRoundTripsThroughJson() {
        FeatureFlags::apply(json{{"killSwitch", false}, {"betaThing", true}});
        const json cached = FeatureFlags::toJson();
        // Without this reset the old values would still be in place, and applying the cached map
        // would prove nothing.
        FeatureFlags::apply(json::object());
        FeatureFlags::apply(cached);
        QVERIFY(!FeatureFlags::killSwitch());
        QVERIFY(FeatureFlags::isEnabled("betaThing"));
    }
};

QTEST_GUILESS_MAIN(FeatureFlagsTest)
#include "FeatureFlagsTest.moc"
