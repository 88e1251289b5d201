// The home screen's moving painters make frames only while they are asked to move and can be seen:
// stopped, hidden, in a hidden or minimised window, or out of any window, their frame timer stands still.
#include "features/vpn/presentation/painters/DialGauge.h"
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
    }
    void framesOnlyWhileSeen() {
        QFETCH(Factory, make);
        QQuickItem* item = make();
        item->setSize({200, 200});
        // Not in any window yet, so the timer must be still although the item is set to run.
        QVERIFY(!frameTimer(item)->isActive());
        item->setParentItem(holder_);
        QVERIFY(frameTimer(item)->isActive());

        // Set by name because the test knows the item only as a QQuickItem. The painters under
        // test share this property.
        item->setProperty("running", false);
        QVERIFY(!frameTimer(item)->isActive());
        item->setProperty("running", true);
        QVERIFY(frameTimer(item)->isActive());

        item->setVisible(false);
        QVERIFY(!frameTimer(item)->isActive());
        item->setVisible(true);
        QVERIFY(frameTimer(item)->isActive());
        // A page the item is on leaves the screen.
        holder_->setVisible(false);
        // The item's own visible flag was not touched: hiding its parent is enough to stop it.
        QVERIFY(!frameTimer(item)->isActive());
        holder_->setVisible(true);
        QVERIFY(frameTimer(item)->isActive());

        view_->hide();
        QVERIFY(!frameTimer(item)->isActive());
        view_->show();
        // The window system shows, minimises and restores windows in its own time, so these checks
        // poll for up to five seconds instead of testing at once.
        QTRY_VERIFY_WITH_TIMEOUT(frameTimer(item)->isActive(), 5000);

        view_->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!frameTimer(item)->isActive(), 5000);
        view_->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(frameTimer(item)->isActive(), 5000);

        // Taking the item out of the scene leaves it without a window. setParentItem() sets only
        // the visual parent, not the owner, so the test has to delete the item itself.
        item->setParentItem(nullptr);
        QVERIFY(!frameTimer(item)->isActive());
        delete item;
    }

    // A running item moves by itself; a stopped one keeps its frame.
    void theNetworkDriftsWhileRunning() {
        auto* network = new NeonNetwork(holder_);
        network->setSize({400, 300});
        const QList<QPointF> start = network->points();
        // The macro keeps the event loop running while it waits, which lets the frame timer fire
        // and move the points.
        QTRY_VERIFY_WITH_TIMEOUT(network->points() != start, 5000);
        network->setRunning(false);
        const QList<QPointF> frozen = network->points();
        QVERIFY(!frameTimer(network)->isActive());
        QCOMPARE(network->points(), frozen);
    }

    void aGaugeAtRestMakesNoFrames_data() {
        QTest::addColumn<qreal>("sweepSpeed");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<bool>("moving");
        QTest::newRow("at rest") << 0.0 << false << false;
        // Either kind of motion alone must start the timer, so sweeping and pulsing each have a
        // row without the other.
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
        QCOMPARE(frameTimer(gauge)->isActive(), moving);
        // Both are switched off, as either one left on would keep the timer going.
        gauge->setSweepSpeed(0);
        gauge->setPulsing(false);
        QVERIFY(!frameTimer(gauge)->isActive());
    }

private:
    // Finds the timer by its object name, so a painter has to give its timer exactly this name.
    // Otherwise the result is null and the callers, which do not check, would dereference it.
    static QTimer* frameTimer(QQuickItem* item) { return item->findChild<QTimer*>("frameTimer"); }

    std::unique_ptr<QQuickView> view_;
    // Owned by the window's content item, not by the test.
    QQuickItem* holder_ = nullptr;
};

QTEST_MAIN(PainterMotionTest)
#include "PainterMotionTest.moc"
