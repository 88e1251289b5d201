// The home screen's figures: the connection timer's text past a day and for unknown or future start times,
// the statistics row's texts with and without a tunnel, and the wave's height.
#include "features/vpn/presentation/HomeStatistics.h"

#include "HomeStates.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// The figures are computed from values passed in: a start time and a current time for the timer, a
// connection state for the statistics row and the wave. The tests read no running clock for
// elapsed times, so results do not depend on how fast they run. A dash marks a figure that has no
// tunnel behind it, which differs from a real zero.
class HomeStatisticsTest : public QObject {
    Q_OBJECT
private slots:
    void timerShowsElapsedTime_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("just started") << qint64(0) << "00:00:00";
        // 3661 seconds are 3600 + 60 + 1, one in each field, so swapped fields would go unnoticed
        // here; the rows below tell them apart.
        QTest::newRow("one of each") << qint64(3661) << "01:01:01";
        QTest::newRow("last second of a day") << qint64(86'399) << "23:59:59";
        // Hours run on past a day: 26 * 3600 seconds give 26, not 02 with a day dropped.
        QTest::newRow("26 hours") << qint64(26 * 3600) << "26:00:00";
        // Two digits are the least width for the hours, not a limit, so a third is added at 100.
        QTest::newRow("past 99 hours") << qint64(100 * 3600 + 59) << "100:00:59";
        // Minus 90 puts the start 90 seconds after now, for instance when two clocks disagree; the
        // text stops at zero instead of going negative.
        QTest::newRow("start in the future") << qint64(-90) << "00:00:00";
    }
    void timerShowsElapsedTime() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        QCOMPARE(HomeStatistics::elapsedText(now.addSecs(-secondsAgo), now), text);
    }

    void timerWithoutStartTimeStaysAtZero() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(HomeStatistics::elapsedText(std::nullopt, now), "00:00:00");
        // An invalid QDateTime inside the optional has to count as no start time, just like an
        // empty optional.
        QCOMPARE(HomeStatistics::elapsedText(QDateTime(), now), "00:00:00");
    }

    void figuresShowOnlyWhileConnected_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("download");
        QTest::addColumn<qint64>("latency");
        QTest::addColumn<QString>("downloadText");
        QTest::addColumn<QString>("latencyText");
        QTest::addColumn<double>("wave");
        // The wave divides by 2'000'000: 1'048'576 / 2'000'000 = 0.524288. The text divides by
        // 1024 twice and gives 1.0MB. A latency of zero is a reading, so it shows as "0 ms" and
        // not as a dash.
        QTest::newRow("connected, zero latency") << "connected" << qint64(1'048'576) << qint64(0) << "1.0MB"
                                                 << "0 ms" << 0.524288;
        // 5'000'000 / 2'000'000 is 2.5, which is capped at 1.0.
        QTest::newRow("wave full past 2 MB") << "connected" << qint64(5'000'000) << qint64(42) << "4.8MB"
                                             << "42 ms" << 1.0;
        // The statistics are not zero here, so the dashes come from the state alone.
        QTest::newRow("grant not up yet") << "connected-connecting" << qint64(10) << qint64(5) << "—"
                                          << "—" << 0.0;
        QTest::newRow("idle") << "idle" << qint64(0) << qint64(0) << "—"
                              << "—" << 0.0;
        QTest::newRow("failed") << "failed" << qint64(0) << qint64(0) << "—"
                                << "—" << 0.0;
    }
    void figuresShowOnlyWhileConnected() {
        QFETCH(QString, state);
        QFETCH(qint64, download);
        QFETCH(qint64, latency);
        QFETCH(QString, downloadText);
        QFETCH(QString, latencyText);
        QFETCH(double, wave);
        const ConnectionStats stats{.upload = 512, .download = download, .latency = latency};
        // homeState uses the statistics only for its two connected states; for idle and failed it
        // drops them.
        const HomeStatistics figures(homeState(state, "vless_reality", stats));
        QCOMPARE(figures.download(), downloadText);
        QCOMPARE(figures.latency(), latencyText);
        // Upload is fixed at 512 bytes and has no column; it must show a dash in the same rows as
        // download.
        QCOMPARE(figures.upload(), downloadText == "—" ? "—" : "512B");
        QCOMPARE(figures.waveAmplitude(), wave);
    }
};

QTEST_GUILESS_MAIN(HomeStatisticsTest)
#include "HomeStatisticsTest.moc"
