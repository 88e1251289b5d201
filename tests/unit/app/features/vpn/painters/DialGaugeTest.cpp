// The dial's gauge: where its track and fill lie, and that the painted picture follows them — the state
// colour along the fill, the bare track after it, nothing in the opening at the bottom.
#include "features/vpn/presentation/painters/DialGauge.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtMath>

using namespace kestrow;

namespace {

// A point of a circle of this radius round the origin at a QPainter angle, screen y downwards.
QPointF at(qreal radius, qreal degrees) {
    return {radius * std::cos(qDegreesToRadians(degrees)), -radius * std::sin(qDegreesToRadians(degrees))};
}

} // namespace

class DialGaugeTest : public QObject {
    Q_OBJECT

private slots:
    void fillArc_data() {
        QTest::addColumn<qreal>("fill");
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("span");
        QTest::newRow("empty") << 0.0 << 220.0 << 0.0;
        QTest::newRow("busy") << 0.45 << 220.0 << -117.0;
        QTest::newRow("full") << 1.0 << 220.0 << -260.0;
        QTest::newRow("below empty") << -0.3 << 220.0 << 0.0;
        QTest::newRow("beyond full") << 1.7 << 220.0 << -260.0;
    }
    void fillArc() {
        QFETCH(qreal, fill);
        QFETCH(qreal, start);
        QFETCH(qreal, span);
        const DialGauge::Arc arc = DialGauge::fillArc(fill);
        QCOMPARE(arc.start, start);
        QCOMPARE(arc.span + 1000, span + 1000);
    }

    // The track's ends lie below the centre, mirrored left and right, and the 100 degrees it leaves out
    // are centred straight down.
    void theTrackOpensAtTheBottom() {
        const DialGauge::Arc track = DialGauge::trackArc();
        QCOMPARE(track.span, -260.0);
        const QPointF start = at(100, track.start);
        const QPointF end = at(100, track.start + track.span);
        QVERIFY(start.y() > 0);
        QVERIFY(start.x() < 0);
        QCOMPARE(end.y(), start.y());
        QCOMPARE(end.x(), -start.x());
        // Clockwise from the start the track passes the top before it reaches the end.
        const QPointF middle = at(100, track.start + track.span / 2);
        QCOMPARE(middle.x() + 100, 100.0);
        QCOMPARE(middle.y(), -100.0);
    }

    void thePictureFollowsTheFill_data() {
        QTest::addColumn<qreal>("along");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start of the fill") << 0.05 << "fill";
        QTest::newRow("inside the fill") << 0.3 << "fill";
        QTest::newRow("after the fill") << 0.6 << "track";
        QTest::newRow("end of the track") << 0.97 << "track";
        QTest::newRow("the opening") << 1.19 << "empty";
    }
    void thePictureFollowsTheFill() {
        QFETCH(qreal, along);
        QFETCH(QString, expected);
        const QColor green = QColor::fromRgba(0xFF00FF87);
        const QColor grey(0x50, 0x50, 0x50);
        DialGauge gauge;
        gauge.setSize({300, 300});
        gauge.setColor(green);
        gauge.setTrackColor(grey);
        gauge.setFill(0.45);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        gauge.paint(&painter);
        painter.end();

        const DialGauge::Arc track = DialGauge::trackArc();
        const QPointF point = QPointF(150, 150) + at(gauge.trackRadius(), track.start + track.span * along);
        const QColor seen = image.pixelColor(point.toPoint());
        if (expected == "fill") {
            QVERIFY2(seen.green() > 180 && seen.red() < 90 && seen.alpha() > 200,
                     qPrintable(seen.name(QColor::HexArgb)));
        } else if (expected == "track") {
            QVERIFY2(qAbs(seen.red() - seen.green()) < 12 && seen.alpha() > 200,
                     qPrintable(seen.name(QColor::HexArgb)));
        } else {
            QVERIFY2(seen.alpha() < 60, qPrintable(seen.name(QColor::HexArgb)));
        }
    }
};

QTEST_MAIN(DialGaugeTest)
#include "DialGaugeTest.moc"
