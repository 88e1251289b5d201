// The speed test's arithmetic: latency figures from a series of connects, and a transfer phase's live
// speed and result from the chunks that arrived when.
#include "features/tools/domain/LatencySummary.h"
#include "features/tools/domain/ThroughputMeter.h"

#include <QTest>

using namespace kestrow;

namespace {

using Attempts = QList<std::optional<qint64>>;
// (bytes, milliseconds after the phase start)
using Chunks = QList<QPair<qint64, qint64>>;

constexpr qint64 kPhaseStart = 40'000;

} // namespace

Q_DECLARE_METATYPE(Attempts)
Q_DECLARE_METATYPE(Chunks)
Q_DECLARE_METATYPE(std::optional<int>)

class SpeedFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void latency_data() {
        QTest::addColumn<Attempts>("attempts");
        QTest::addColumn<std::optional<int>>("ping");
        QTest::addColumn<std::optional<int>>("jitter");
        QTest::addColumn<double>("loss");
        const std::optional<qint64> lost;
        QTest::newRow("every connect failed")
            << Attempts(8, lost) << std::optional<int>() << std::optional<int>() << 100.0;
        QTest::newRow("three times, five lost") << Attempts{10, 12, 14, lost, lost, lost, lost, lost}
                                                << std::optional<int>(12) << std::optional<int>(1) << 62.5;
        QTest::newRow("all answered") << Attempts{10, 10, 10, 10, 20, 20, 20, 20} << std::optional<int>(15)
                                      << std::optional<int>(5) << 0.0;
        // Mean 1.5 and mean deviation 0.5 both round up.
        QTest::newRow("halves round up") << Attempts{1, 2, lost, lost, lost, lost, lost, lost}
                                         << std::optional<int>(2) << std::optional<int>(1) << 75.0;
        // From the unrounded mean 1.5: (1.5 × 3 + 4.5) / 4 = 2.25; from the rounded 2 it would be 2.5.
        QTest::newRow("deviation from the unrounded mean")
            << Attempts{0, 0, 0, 6, lost, lost, lost, lost} << std::optional<int>(2) << std::optional<int>(2)
            << 50.0;
    }
    void latency() {
        QFETCH(Attempts, attempts);
        QFETCH(std::optional<int>, ping);
        QFETCH(std::optional<int>, jitter);
        QFETCH(double, loss);
        const LatencySummary summary = LatencySummary::of(attempts);
        QCOMPARE(summary.ping, ping);
        QCOMPARE(summary.jitter, jitter);
        QCOMPARE(summary.packetLoss, loss);
    }

    void liveSamplesComeAtMostEvery100Ms() {
        ThroughputMeter meter(kPhaseStart);
        QCOMPARE(meter.add(1000, kPhaseStart + 50), std::nullopt);
        // 2000 bytes in the 100 ms since the phase started.
        QCOMPARE(meter.add(1000, kPhaseStart + 100), std::optional<double>(2000 * 8 / 0.1 / 1e6));
        QCOMPARE(meter.add(500, kPhaseStart + 150), std::nullopt);
        QCOMPARE(meter.add(500, kPhaseStart + 199), std::nullopt);
        // 1000 bytes since the last sample, 150 ms ago.
        const std::optional<double> next = meter.add(0, kPhaseStart + 250);
        QVERIFY(next.has_value());
        QCOMPARE(*next, 1000 * 8 / 0.15 / 1e6);
        QCOMPARE(meter.totalBytes(), qint64(3000));
    }

    void result_data() {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<double>("mbps");
        // Measured from the chunk at 1500 ms, which counts: 2 MB over 1000 ms, the first megabyte left out.
        QTest::newRow("ramp-up left out")
            << Chunks{{1'000'000, 100}, {1'000'000, 1500}, {1'000'000, 2000}} << qint64(2500) << 16.0;
        QTest::newRow("a chunk just before 1500 ms is ramp-up")
            << Chunks{{1'000'000, 1499}, {1'000'000, 1600}} << qint64(2600) << 8.0;
        // A window of 200 ms falls back to 2 MB over the whole 1800 ms.
        QTest::newRow("short window")
            << Chunks{{1'000'000, 100}, {1'000'000, 1600}} << qint64(1800) << 2'000'000 * 8 / 1.8 / 1e6;
        QTest::newRow("no chunk after the ramp-up")
            << Chunks{{1'000'000, 500}} << qint64(9000) << 1'000'000 * 8 / 9.0 / 1e6;
        QTest::newRow("empty chunks in the window")
            << Chunks{{1'000'000, 500}, {0, 2000}} << qint64(9000) << 1'000'000 * 8 / 9.0 / 1e6;
        QTest::newRow("nothing transferred") << Chunks{} << qint64(9000) << 0.0;
        QTest::newRow("no time passed") << Chunks{{1000, 0}} << qint64(0) << 0.0;
    }
    void result() {
        QFETCH(Chunks, chunks);
        QFETCH(qint64, endMs);
        QFETCH(double, mbps);
        ThroughputMeter meter(kPhaseStart);
        for (const auto& [bytes, at] : chunks)
            meter.add(bytes, kPhaseStart + at);
        QCOMPARE(meter.result(kPhaseStart + endMs), mbps);
    }
};

QTEST_GUILESS_MAIN(SpeedFiguresTest)
#include "SpeedFiguresTest.moc"
