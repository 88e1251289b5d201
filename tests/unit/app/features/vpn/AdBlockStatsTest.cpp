/*
 * Checks a running total that AdBlockStats keeps in static state and saves to a preference store
 * every fifteenth tick. That state outlives a single test, so init() gives each one an empty store
 * and resets the counter onto it. A tick may add anything from nothing to three, which is why
 * totals are checked as ranges and the saved value against the total just read.
 */
#include "features/vpn/application/AdBlockStats.h"

#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class AdBlockStatsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        // Assigning store_ destroyed the previous test's store, so the counter has to be pointed
        // at the new one before it is used again.
        AdBlockStats::reset(store_.get());
    }

    void freshInstallationCountsFromZero() { QCOMPARE(AdBlockStats::total(), 0); }

    void everyFifteenthTickSavesTheTotal() {
        QVERIFY(store_->setInt(AdBlockStats::kPreferenceKey, 1000));
        AdBlockStats::reset(store_.get());
        // Fourteen ticks, one short of a save: the store still holds 1000 while the total lies
        // between 1000 and 1042.
        for (int tick = 1; tick < AdBlockStats::kTicksPerSave; ++tick)
            AdBlockStats::tick();
        QCOMPARE(store_->getInt(AdBlockStats::kPreferenceKey), 1000);
        const qint64 beforeSave = AdBlockStats::total();
        QVERIFY(beforeSave >= 1000 && beforeSave <= 1000 + 3 * 14);

        AdBlockStats::tick();
        const qint64 saved = AdBlockStats::total();
        QVERIFY(saved >= beforeSave && saved <= beforeSave + 3);
        QCOMPARE(store_->getInt(AdBlockStats::kPreferenceKey), saved);

        // The next save comes fifteen ticks later, not one.
        AdBlockStats::tick();
        QCOMPARE(store_->getInt(AdBlockStats::kPreferenceKey), saved);
    }

    void theCounterIsReadOncePerProcess() {
        QVERIFY(store_->setInt(AdBlockStats::kPreferenceKey, 7));
        QCOMPARE(AdBlockStats::total(), 7);
        QVERIFY(store_->setInt(AdBlockStats::kPreferenceKey, 99));
        // The first total() took the 7 from the store; later writes by others go unnoticed until a
        // reset.
        QCOMPARE(AdBlockStats::total(), 7);
    }

    void format_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("four digits") << qint64(1000) << "1,000";
        QTest::newRow("six digits") << qint64(100000) << "100,000";
        QTest::newRow("seven digits") << qint64(1234567) << "1,234,567";
    }
    void format() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(AdBlockStats::format(count), text);
    }

private:
    // Declared before the store so that it is destroyed after it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> store_;
};

QTEST_GUILESS_MAIN(AdBlockStatsTest)
#include "AdBlockStatsTest.moc"
