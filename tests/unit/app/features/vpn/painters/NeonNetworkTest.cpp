// The neon network: the same points on every start, inside the item, and lines only between points
// closer than 165 pixels, fainter the further apart.
#include "features/vpn/presentation/painters/NeonNetwork.h"

#include <QTest>

using namespace kestrow;

// links() is static and takes plain points, so its rules are tested on hand-picked coordinates,
// while the pattern itself is tested through items of a given size.
class NeonNetworkTest : public QObject {
    Q_OBJECT

private slots:
    void theSamePatternEveryTime_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("window") << QSizeF(1280, 800);
        QTest::newRow("narrow") << QSizeF(420, 760);
    }
    void theSamePatternEveryTime() {
        QFETCH(QSizeF, size);
        // Two separate items of equal size must agree, so the points may not depend on anything
        // that differs between instances.
        NeonNetwork first;
        NeonNetwork second;
        first.setSize(size);
        second.setSize(size);
        const QList<QPointF> points = first.points();
        QCOMPARE(points.size(), 26);
        QCOMPARE(second.points(), points);
        for (const QPointF& point : points)
            QVERIFY(QRectF(QPointF(0, 0), size).contains(point));
        // Compares each point with those before it, so no two points coincide.
        for (qsizetype i = 1; i < points.size(); ++i)
            QVERIFY(!points.mid(0, i).contains(points[i]));
        QVERIFY(!NeonNetwork::links(points).isEmpty());
    }

    void linksJoinOnlyNearPoints_data() {
        QTest::addColumn<QList<QPointF>>("points");
        // A flat list of index pairs: 0, 1, 0, 3 means a link from 0 to 1 and one from 0 to 3.
        QTest::addColumn<QList<int>>("joined");
        QTest::addColumn<QList<qreal>>("strengths");
        // Strength is 1 - distance / 165, so 164.9 pixels leave 0.1 / 165.
        QTest::newRow("just inside") << QList<QPointF>{{0, 0}, {164.9, 0}} << QList<int>{0, 1}
                                     << QList<qreal>{0.1 / 165};
        // The offsets are 99 and 132, and 99² + 132² = 27225 = 165². The limit itself is excluded.
        QTest::newRow("exactly 165 apart")
            << QList<QPointF>{{10, 10}, {109, 142}} << QList<int>{} << QList<qreal>{};
        QTest::newRow("half way") << QList<QPointF>{{0, 0}, {0, 82.5}} << QList<int>{0, 1}
                                  << QList<qreal>{0.5};
        // Points 0 and 2 are 200 apart and points 2 and 3 are 167 apart, so neither pair is
        // joined. The rest come ordered by the lower index, then the higher.
        QTest::newRow("a chain") << QList<QPointF>{{0, 0}, {100, 0}, {200, 0}, {33, 0}}
                                 << QList<int>{0, 1, 0, 3, 1, 2, 1, 3}
                                 << QList<qreal>{1 - 100.0 / 165, 1 - 33.0 / 165, 1 - 100.0 / 165,
                                                 1 - 67.0 / 165};
    }
    void linksJoinOnlyNearPoints() {
        QFETCH(QList<QPointF>, points);
        QFETCH(QList<int>, joined);
        QFETCH(QList<qreal>, strengths);
        const QList<NeonNetwork::Link> links = NeonNetwork::links(points);
        QList<int> pairs;
        QList<qreal> seen;
        for (const NeonNetwork::Link& link : links) {
            pairs << link.from << link.to;
            seen << link.strength;
        }
        QCOMPARE(pairs, joined);
        QCOMPARE(seen.size(), strengths.size());
        // QCOMPARE allows a relative error on floating-point values, which is very strict near
        // zero. Adding 1 to both sides makes it a nearly absolute one.
        for (qsizetype i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i] + 1, strengths[i] + 1);
    }
};

QTEST_MAIN(NeonNetworkTest)
#include "NeonNetworkTest.moc"
