// The speed test's screen in the root view, offscreen, with its real view model and measurement against a
// loopback server, on a clock and timers the test moves: the idle dial and its invitation, the spinner
// while latency is measured, the figures and footer once it is in, the needle and graph during each
// transfer phase, the results card and "again"; at rest the screen asks for no frames. Each phase is kept
// as a screenshot in both themes and in Arabic; every scenario fails on a QML warning.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "LoopbackAppConfig.h"
#include "ManualTimers.h"
#include "RootViewHarness.h"
#include "TestHttpServer.h"
#include "core/di/ServiceRegistry.h"
#include "core/i18n/LocaleCubit.h"
#include "core/theme/ThemeCubit.h"
#include "core/utils/SharedResult.h"
#include "features/tools/domain/SpeedGauge.h"
#include "features/tools/infrastructure/SpeedTestClient.h"
#include "features/tools/presentation/SpeedTestViewModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");

QUrl standIn() {
    return QUrl(QStringLiteral("qrc:/speed-test/StandInPage.qml"));
}

} // namespace

class SpeedTestScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        initializeAppConfigFor(api_);
        repository_->restoredUser = testUser(kEmail);
        // Slow enough answers that the workers do not spin while the test looks at the screen.
        speed_.route("GET", "/__down",
                     CannedResponse{200, QByteArray(1'000'000, '\0'), "application/octet-stream", 150});
        speed_.route("POST", "/__up", CannedResponse{200, "{}", "application/json", 150});
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            .signedInEmail = kEmail,
        });
    }

    void cleanupTestCase() { root_.reset(); }

    void init() {
        RootViewHarness::failOnWarnings();
        *now_ = 100'000;
        latency_ = std::make_shared<SharedResult<bool>>();
        timers_ = ManualTimers();
        QVERIFY(root_->openView());
    }

    void cleanup() {
        root_->closeView();
        serviceRegistry().get<LocaleCubit>()->choose("en");
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void everyPhaseShowsOnTheScreen_data() {
        QTest::addColumn<QString>("look");
        for (const QString& look : RootViewHarness::screenLooks())
            QTest::addRow("%s", qPrintable(look)) << look;
    }
    void everyPhaseShowsOnTheScreen() {
        QFETCH(QString, look);
        RootViewHarness::applyLook(look);
        openSpeedTest();
        QCOMPARE(phase(), QString("idle"));
        QCOMPARE(text("speedDownload"), QString("—"));
        QCOMPARE(text("speedPing"), QString("—"));
        QVERIFY(!root_->shown("speedJitter"));
        QTRY_VERIFY(!vm_->needsFrames());
        QVERIFY(root_->save("speed-test/idle-" + look));

        QVERIFY(root_->click("speedGauge"));
        QTRY_COMPARE(phase(), QString("ping"));
        QVERIFY(!root_->item("speedGauge")->isEnabled());
        QVERIFY(root_->save("speed-test/ping-" + look));

        latency_->set(true);
        QTRY_COMPARE(phase(), QString("download"));
        QCOMPARE(text("speedPing"), QString("12"));
        QCOMPARE(text("speedJitter"), QString("1"));
        QCOMPARE(text("speedLoss"), QString("63"));
        runTransfers(look, "download");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(phase(), QString("upload"));
        QVERIFY(text("speedDownload") != QString("—"));
        runTransfers(look, "upload");
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE(phase(), QString("done"));
        QCOMPARE(text("speedDownload"), speedgauge::speedText(vm_->test().results().download));
        QCOMPARE(text("speedUpload"), speedgauge::speedText(vm_->test().results().upload));
        QCOMPARE(text("speedPing"), QString("12"));
        QVERIFY(!root_->shown("speedGauge"));
        // The needle falls back to rest, and then nothing moves.
        QTRY_VERIFY(!vm_->needsFrames());
        QVERIFY(root_->save("speed-test/done-" + look));

        latency_ = std::make_shared<SharedResult<bool>>();
        QVERIFY(root_->click("speedAgain"));
        QTRY_COMPARE(phase(), QString("ping"));
        QCOMPARE(text("speedDownload"), QString("—"));
        QVERIFY(root_->shown("speedGauge"));
    }

    // Leaving the page mid-run ends the test: no phase follows and no frame is asked for.
    void leavingThePageStopsTheTest() {
        openSpeedTest();
        latency_->set(true);
        QVERIFY(root_->click("speedGauge"));
        QTRY_COMPARE(phase(), QString("download"));
        QVERIFY(vm_->needsFrames());
        QVERIFY(root_->click("speedBack"));
        QTRY_VERIFY(root_->settledOn("/home"));
        if (vm_) {
            QVERIFY(vm_->test().isClosed());
            QVERIFY(!vm_->needsFrames());
        }
    }

private:
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append(
            {"/speed-test", QUrl("qrc:/qt/qml/Kestrow/Tools/presentation/SpeedTestScreen.qml"),
             [this](RouteEntry&) -> QObject* {
                 auto* vm = new SpeedTestViewModel(
                     {.client = std::make_shared<SpeedTestClient>(speed_.baseUrl().toString(), QStringList()),
                      .latencyHost = QStringLiteral("latency.test"),
                      .latencyPort = 443,
                      .probe = [this](QString, qint64) { return probe(); },
                      .nowMs = [now = now_] { return now->load(); },
                      .timers = timers_.factory()},
                     RootViewHarness::navigator());
                 vm_ = vm;
                 return vm;
             }});
        for (const char* path : {"/", "/home", "/login"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    // Three connects answer in 10, 12 and 14 ms and five are lost, once the test lets them.
    QCoro::Task<std::optional<qint64>> probe() {
        const std::shared_ptr<SharedResult<bool>> released = latency_;
        co_await *released;
        static const QList<std::optional<qint64>> times{10, 12, 14, {}, {}, {}, {}, {}};
        co_return times.at(probes_++ % times.size());
    }

    void openSpeedTest() {
        QVERIFY(root_->show(QSize(1280, 800)));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/speed-test"));
        QTRY_VERIFY(root_->settledOn("/speed-test"));
        QTRY_VERIFY(root_->shown("speedGauge"));
    }

    // Starts the waiting workers, lets a second pass so that a live speed is measured, waits for the
    // needle and the graph, keeps the screen, then ends the phase.
    void runTransfers(const QString& look, const QString& name) {
        const qint64 phaseStart = now_->load();
        for (const ManualTimers::Started& timer : *timers_.started) {
            if (timer.handle)
                timers_.fire(timer.delay);
        }
        *now_ += 2000;
        QTRY_VERIFY(vm_->test().currentSpeed() > 0);
        QTRY_VERIFY(vm_->samples().size() >= 8);
        QTRY_VERIFY(text("speedValue") != QString("0.0"));
        QVERIFY(root_->save("speed-test/" + name + "-" + look));
        *now_ = phaseStart + SpeedTest::kPhaseMs + 1;
    }

    QString phase() const {
        const QQuickItem* screen = root_->item("speedScreen");
        return screen ? screen->property("phase").toString() : QString();
    }
    QString text(const QString& name) const {
        QQuickItem* item = root_->item(name);
        return item ? item->property("text").toString() : QString();
    }

    TestHttpServer api_;
    TestHttpServer speed_;
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
    std::shared_ptr<std::atomic<qint64>> now_ = std::make_shared<std::atomic<qint64>>(100'000);
    ManualTimers timers_;
    // Set when the latency phase may end.
    std::shared_ptr<SharedResult<bool>> latency_ = std::make_shared<SharedResult<bool>>();
    int probes_ = 0;
    QPointer<SpeedTestViewModel> vm_;
};

QTEST_MAIN(SpeedTestScreenTest)
#include "SpeedTestScreenTest.moc"
