// The home screen's moving painters make frames only while they are asked to move and can be seen:
// stopped, hidden, in a hidden or minimised window, or out of any window, they take no frames from their
// window's motion clock. All of a window's moving parts share that one clock, so they move in the same
// frames, and the clock stops once nothing holds it.
#include "features/vpn/presentation/painters/DialGauge.h"
#include "features/vpn/presentation/painters/MotionClock.h"
#include "features/vpn/presentation/painters/MotionDriver.h"
#include "features/vpn/presentation/painters/MotionTime.h"
#include "features/vpn/presentation/painters/NeonNetwork.h"
#include "features/vpn/presentation/painters/StatisticsWave.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kestrow;

namespace {

using Factory = std::function<QQuickItem*()>;

// A gauge that neither sweeps nor pulses makes no frames even in view, so it needs this set-up to
// go through the same steps as the wave and the network.
QQuickItem* movingGauge() {
    auto* gauge = new DialGauge;
    gauge->setSweepSpeed(0.4);
    gauge->setPulsing(true);
    return gauge;
}

} // namespace

// Lets the factory type be stored in a test data column.
Q_DECLARE_METATYPE(Factory)

class PainterMotionTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gets its own window. The holder stands between the window and the item like a page,
    // so that it can be hidden separately. The wait matters because the tests expect a running
    // timer as soon as an item is attached.
    void init() {
        view_ = std::make_unique<QQuickView>();
        view_->resize(400, 300);
        holder_ = new QQuickItem(view_->contentItem());
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    // Destroys the window and, with it, the holder, so holder_ must not be used until init() has
    // set it again.
    void cleanup() { view_.reset(); }

    void framesOnlyWhileSeen_data() {
        QTest::addColumn<Factory>("make");
        QTest::newRow("gauge") << Factory(movingGauge);
        QTest::newRow("wave") << Factory([] { return new StatisticsWave; });
        QTest::newRow("network") << Factory([] { return new NeonNetwork; });
        QTest::newRow("time for views") << Factory([] { return new MotionTime; });
    }
    void framesOnlyWhileSeen() {
        QFETCH(Factory, make);
        QQuickItem* item = make();
        item->setSize({200, 200});
        QVERIFY(!isMoving(item));
        item->setParentItem(holder_);
        QVERIFY(isMoving(item));

        item->setProperty("running", false);
        QVERIFY(!isMoving(item));
        item->setProperty("running", true);
        QVERIFY(isMoving(item));

        item->setVisible(false);
        QVERIFY(!isMoving(item));
        item->setVisible(true);
        QVERIFY(isMoving(item));
        // A page the item is on leaves the screen.
        holder_->setVisible(false);
        QVERIFY(!isMoving(item));
        holder_->setVisible(true);
        QVERIFY(isMoving(item));

        view_->hide();
        QVERIFY(!isMoving(item));
        view_->show();
        QTRY_VERIFY_WITH_TIMEOUT(isMoving(item), 5000);

        view_->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!isMoving(item), 5000);
        view_->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(isMoving(item), 5000);

        item->setParentItem(nullptr);
        QVERIFY(!isMoving(item));
        delete item;
    }

    // A running item moves by itself; a stopped one keeps its frame.
    void theNetworkDriftsWhileRunning() {
        auto* network = new NeonNetwork(holder_);
        network->setSize({400, 300});
        const QList<QPointF> start = network->points();
        QTRY_VERIFY_WITH_TIMEOUT(network->points() != start, 5000);
        network->setRunning(false);
        const QList<QPointF> frozen = network->points();
        QVERIFY(!isMoving(network));
        QCOMPARE(network->points(), frozen);
    }

    void aGaugeAtRestMakesNoFrames_data() {
        QTest::addColumn<qreal>("sweepSpeed");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<bool>("moving");
        QTest::newRow("at rest") << 0.0 << false << false;
        QTest::newRow("sweeping") << 0.15 << false << true;
        QTest::newRow("pulsing") << 0.0 << true << true;
    }
    void aGaugeAtRestMakesNoFrames() {
        QFETCH(qreal, sweepSpeed);
        QFETCH(bool, pulsing);
        QFETCH(bool, moving);
        auto* gauge = new DialGauge(holder_);
        gauge->setSize({200, 200});
        gauge->setSweepSpeed(sweepSpeed);
        gauge->setPulsing(pulsing);
        QCOMPARE(isMoving(gauge), moving);
        gauge->setSweepSpeed(0);
        gauge->setPulsing(false);
        QVERIFY(!isMoving(gauge));
    }

    // The dial repaints on every tick and the slow network on every third, in frames the dial repaints in
    // anyway; the clock runs while anything moves and stops with the last.
    void movingPartsShareTheWindowsClock() {
        auto* gauge = movingGauge();
        gauge->setSize({200, 200});
        gauge->setParentItem(holder_);
        auto* network = new NeonNetwork(holder_);
        network->setSize({400, 300});
        MotionClock* clock = MotionClock::of(view_.get());
        QCOMPARE(view_->findChildren<MotionClock*>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(clock->isTicking(), 5000);

        int ticks = 0;
        QList<int> networkFrames;
        connect(clock, &MotionClock::ticked, this, [&] { ++ticks; });
        QList<QPointF> last = network->points();
        connect(clock, &MotionClock::ticked, this, [&] {
            if (network->points() != last) {
                networkFrames << ticks;
                last = network->points();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(networkFrames.size() >= 3, 5000);
        QCOMPARE(networkFrames[1] - networkFrames[0], 3);
        QCOMPARE(networkFrames[2] - networkFrames[1], 3);

        gauge->setProperty("running", false);
        QVERIFY(clock->isTicking());
        network->setRunning(false);
        QVERIFY(!clock->isTicking());
    }

    // Frames someone else asks for at about the clock's pace are followed; the tick's own frames and one-offs
    // leave the pace be.
    void theClockFollowsASteadySource_data() {
        QTest::addColumn<int>("sinceTick");
        QTest::addColumn<int>("sinceOtherFrame");
        QTest::addColumn<int>("nextTick");
        constexpr int none = -1;
        QTest::newRow("the tick's own frame") << 5 << none << none;
        QTest::newRow("its own, a steady source asking with it") << 6 << 33 << none;
        QTest::newRow("asked for just before the tick") << 1 << none << 30;
        QTest::newRow("a steady source between ticks") << 16 << 33 << 45;
        QTest::newRow("a slightly faster source between ticks") << 20 << 31 << 49;
        QTest::newRow("a first frame between ticks") << 16 << none << none;
        QTest::newRow("a one-off between ticks") << 16 << 700 << none;
        QTest::newRow("twice between ticks") << 25 << 9 << none;
    }
    void theClockFollowsASteadySource() {
        using std::chrono::milliseconds;
        QFETCH(int, sinceTick);
        QFETCH(int, sinceOtherFrame);
        QFETCH(int, nextTick);
        const std::optional<milliseconds> other =
            sinceOtherFrame < 0 ? std::nullopt : std::optional(milliseconds(sinceOtherFrame));
        const std::optional<milliseconds> next =
            MotionClock::nextTickAfterFrame(milliseconds(sinceTick), other);
        QCOMPARE(next ? int(next->count()) : -1, nextTick);
    }

private:
    static bool isMoving(QQuickItem* item) { return item->findChild<MotionDriver*>()->isMoving(); }

    std::unique_ptr<QQuickView> view_;
    // Owned by the window's content item, not by the test.
    QQuickItem* holder_ = nullptr;
};

QTEST_MAIN(PainterMotionTest)
#include "PainterMotionTest.moc"
