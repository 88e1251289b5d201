// The speed test's arithmetic: latency figures from a series of connects, a transfer phase's live speed
// and result from the chunks that arrived when, and the gauge: where a speed sits on the dial, how it
// reads, and the needle easing towards it frame by frame while the graph samples it.
#include "features/tools/domain/LatencySummary.h"
#include "features/tools/domain/SpeedGauge.h"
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
Q_DECLARE_METATYPE(std::optional<double>)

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

    void gaugePosition_data() {
        QTest::addColumn<double>("mbps");
        QTest::addColumn<double>("position");
        QTest::newRow("nothing") << 0.0 << 0.0;
        QTest::newRow("below nothing") << -3.0 << 0.0;
        QTest::newRow("half the first segment") << 0.5 << 0.5 / 9;
        QTest::newRow("on a mark") << 10.0 << 3.0 / 9;
        QTest::newRow("30 Mbps") << 30.0 << (4 + 5.0 / 25) / 9;
        QTest::newRow("the last mark") << 1000.0 << 1.0;
        QTest::newRow("beyond the scale") << 2000.0 << 1.0;
    }
    void gaugePosition() {
        QFETCH(double, mbps);
        QFETCH(double, position);
        QCOMPARE(speedgauge::position(mbps), position);
    }

    void speedsRead_data() {
        QTest::addColumn<std::optional<double>>("mbps");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<double>() << "—";
        QTest::newRow("nothing") << std::optional<double>(0) << "0.0";
        QTest::newRow("one decimal") << std::optional<double>(42.46) << "42.5";
        QTest::newRow("rounds up to 100") << std::optional<double>(99.96) << "100.0";
        QTest::newRow("whole from 100") << std::optional<double>(100.2) << "100";
        QTest::newRow("large") << std::optional<double>(940.7) << "941";
    }
    void speedsRead() {
        QFETCH(std::optional<double>, mbps);
        QFETCH(QString, text);
        QCOMPARE(speedgauge::speedText(mbps), text);
    }

    // Each frame closes 16 % of the gap; a step under 0.02 lands on the speed itself, so the needle stops.
    void theNeedleEasesAndSettles() {
        GaugeMotion motion;
        QVERIFY(motion.frame(100, 0, false).moved);
        QCOMPARE(motion.shown(), 16.0);
        motion.frame(100, 16, false);
        QCOMPARE(motion.shown(), 16 + 84 * 0.16);
        int frames = 2;
        while (!motion.settledAt(100) && frames < 1000) {
            motion.frame(100, 16 * frames, false);
            ++frames;
        }
        QCOMPARE(motion.shown(), 100.0);
        QVERIFY(frames < 60);
        QVERIFY(!motion.frame(100, 16 * frames, false).moved);
        // Down again to nothing.
        while (!motion.settledAt(0))
            motion.frame(0, 16 * ++frames, false);
        QCOMPARE(motion.shown(), 0.0);
    }

    void marksPassedAreCountedOnce() {
        GaugeMotion motion;
        QList<int> passedAt;
        for (int frame = 0; frame < 80; ++frame) {
            if (motion.frame(30, frame * 16, false).markPassed)
                passedAt << motion.lastMark();
        }
        // 1, 5, 10 and 25 Mbps, each once, on the way up to 30.
        QCOMPARE(passedAt, (QList<int>{1, 2, 3, 4}));
        // Falling back is no tick.
        for (int frame = 80; frame < 160; ++frame)
            QVERIFY(!motion.frame(0, frame * 16, false).markPassed);
        QCOMPARE(motion.lastMark(), 0);
        motion.reset();
        QCOMPARE(motion.lastMark(), 0);
    }

    // At most one sample every 70 ms, the newest 150 kept, none while not sampling.
    void theGraphSamplesEvery70Ms() {
        GaugeMotion motion;
        motion.frame(10, 0, false);
        QVERIFY(motion.samples().isEmpty());
        QVERIFY(motion.frame(10, 1000, true).sampled);
        QVERIFY(!motion.frame(10, 1069, true).sampled);
        QVERIFY(motion.frame(10, 1070, true).sampled);
        QCOMPARE(motion.samples().size(), 2);
        for (int i = 0; i < 200; ++i)
            motion.frame(i, 2000 + i * 70, true);
        QCOMPARE(motion.samples().size(), GaugeMotion::kMaxSamples);
        QCOMPARE(motion.samples().last(), motion.shown());
        motion.clearSamples();
        QVERIFY(motion.samples().isEmpty());
        QVERIFY(motion.frame(10, 2000 + 199 * 70, true).sampled);
    }
};

QTEST_GUILESS_MAIN(SpeedFiguresTest)
#include "SpeedFiguresTest.moc"
