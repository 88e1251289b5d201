// The statistics wave: flat without traffic, as high as the amplitude says, repeating every 1.3 seconds.
#include "features/vpn/presentation/painters/StatisticsWave.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace kestrow;

namespace {

// The height of 60 puts the centre line at y = 30, the level from which the tests measure.
const QSizeF kSize(320, 60);

// The largest distance of the line from the centre, up or down; 0 means flat.
qreal reach(const QPolygonF& line) {
    qreal furthest = 0;
    for (const QPointF& point : line)
        furthest = std::max(furthest, qAbs(point.y() - kSize.height() / 2));
    return furthest;
}

// Compares heights index by index, so b needs at least as many points as a. The lines compared
// here differ only in their time.
qreal difference(const QPolygonF& a, const QPolygonF& b) {
    qreal largest = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        largest = std::max(largest, qAbs(a[i].y() - b[i].y()));
    return largest;
}

} // namespace

class StatisticsWaveTest : public QObject {
    Q_OBJECT

private slots:
    void heightFollowsTheAmplitude_data() {
        QTest::addColumn<qreal>("amplitude");
        QTest::addColumn<bool>("echo");
        QTest::newRow("no traffic") << 0.0 << false;
        QTest::newRow("no traffic, the echo") << 0.0 << true;
        QTest::newRow("half") << 0.5 << false;
        QTest::newRow("full") << 1.0 << false;
        QTest::newRow("beyond full") << 3.0 << false;
    }
    void heightFollowsTheAmplitude() {
        QFETCH(qreal, amplitude);
        QFETCH(bool, echo);
        // The start, a moment within a cycle, and 5.2, which is exactly four cycles of 1.3
        // seconds.
        for (const qreal seconds : {0.0, 0.37, 5.2}) {
            const QPolygonF line = StatisticsWave::line(kSize, amplitude, seconds, echo);
            QCOMPARE(line.constFirst().x(), 0.0);
            QCOMPARE(line.constLast().x(), kSize.width());
            // Measured at the same moment and for the same line, so the expected height needs no
            // copy of the wave's formula.
            const qreal full = reach(StatisticsWave::line(kSize, 1, seconds, echo));
            // At full amplitude the wave must rise visibly, more than 7.5 pixels, yet stay within
            // the 30 above and below the centre.
            QVERIFY(full > kSize.height() / 8 && full <= kSize.height() / 2);
            // An amplitude of 3 counts as 1. The added 1 keeps the comparison usable when both
            // heights are near zero.
            QCOMPARE(reach(line) + 1, full * std::min(amplitude, 1.0) + 1);
        }
    }

    void oneCycleEveryOnePointThreeSeconds() {
        const QPolygonF now = StatisticsWave::line(kSize, 1, 2.0);
        QVERIFY(difference(now, StatisticsWave::line(kSize, 1, 2.0 + 1.3)) < 1e-6);
        // Half a cycle later the line must look clearly different. Without this check a wave that
        // stands still, or repeats every 0.65 seconds, would pass as well.
        QVERIFY(difference(now, StatisticsWave::line(kSize, 1, 2.0 + 0.65)) > kSize.height() / 8);
    }

    // Without traffic nothing is painted above the line's glow.
    void aFlatWaveIsPaintedFlat() {
        StatisticsWave wave;
        wave.setSize(kSize);
        wave.setAmplitude(0);
        QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        wave.paint(&painter);
        painter.end();
        const int middle = int(kSize.height() / 2);
        // Samples every seventh column and leaves out four pixels at each end.
        for (int x = 4; x < image.width() - 4; x += 7) {
            QVERIFY(image.pixelColor(x, middle).alpha() > 200);
            // With the line at y = 30 this covers rows 0 to 24, which must be fully transparent.
            // The five rows just above the line are left to its glow.
            for (int y = 0; y < middle - 5; ++y)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        }
    }
};

QTEST_MAIN(StatisticsWaveTest)
#include "StatisticsWaveTest.moc"
