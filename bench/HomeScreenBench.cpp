// What the home screen costs while someone looks at it and while nobody can. Processor time per second of
// wall time of an empty Qt Quick window (the baseline), of the home screen connected over the stealth
// protocol with everything moving and one statistics sample a second, and of that screen hidden, which
// should come close to the baseline. Then the proportional memory (PSS, with the resident size beside it)
// of the whole client signed in on the home screen beside that of a process showing an empty window of
// the same size, both measured at the same moment. The figures are printed as plain lines with
// their ratios to the baselines; Google Benchmark's options, which ./dev bench passes to every benchmark,
// do not apply to them and are ignored.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "DevServerProcess.h"
#include "FakeAuthRepository.h"
#include "Moments.h"
#include "OffscreenScreen.h"
#include "OwnKeyring.h"
#include "PaintingThreads.h"
#include "ProcessFigures.h"
#include "RootViewHarness.h"
#include "core/di/ServiceRegistry.h"
#include "core/flags/FeatureFlags.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/presentation/HomeViewModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sched.h>

using namespace kestrow;
using namespace kestrow::testing;
using namespace kestrow::bench;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kWarmUp = 1s;
// Processor time per second varies by a fifth from one span of a few seconds to the next on the same
// machine, so the load is the median of several spans.
constexpr std::chrono::milliseconds kMeasured = 2s;
constexpr int kSpans = 5;
const QSize kWindow(1280, 800);

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void runEventLoop(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Load {
    // Milliseconds of processor time per second of wall time: the median of the spans, and their range.
    double cpu = 0;
    double cpuLeast = 0;
    double cpuMost = 0;
    // Frames the window presented per second.
    double frames = 0;
};

// The load while the event loop runs, after a warm-up.
Load measureLoad(QQuickWindow& window) {
    qint64 frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    runEventLoop(kWarmUp);
    std::vector<double> cpu;
    std::vector<double> frameRates;
    for (int span = 0; span < kSpans; ++span) {
        frames = 0;
        QElapsedTimer wall;
        const double before = processCpuSeconds();
        wall.start();
        runEventLoop(kMeasured);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        cpu.push_back((processCpuSeconds() - before) * 1000.0 / seconds);
        frameRates.push_back(double(frames) / seconds);
    }
    QObject::disconnect(counting);
    const Figures spread = figuresOf(cpu);
    return {.cpu = spread.median,
            .cpuLeast = spread.min,
            .cpuMost = spread.max,
            .frames = figuresOf(frameRates).median};
}

// Every thread of this process on the processor the caller runs on, while it lives; the threads' own
// choice of processors again after. The painting hands its work from the window's thread to Qt's pooled
// thread and back many times a frame, and on a virtual machine waking a thread on another processor costs
// tens of microseconds: the load on one processor shows how much of the whole that is.
class OnOneProcessor {
public:
    OnOneProcessor() {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t thread = task.toInt();
            cpu_set_t own;
            if (sched_getaffinity(thread, sizeof own, &own) == 0 &&
                sched_setaffinity(thread, sizeof one, &one) == 0)
                threads_.push_back({thread, own});
        }
    }
    ~OnOneProcessor() {
        for (const auto& [thread, own] : threads_)
            sched_setaffinity(thread, sizeof own, &own);
    }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

private:
    std::vector<std::pair<pid_t, cpu_set_t>> threads_;
};

// The baseline process, started at once: an empty window of the client's size that says when it has drawn
// its first frame. It runs beside the client, so both share the libraries they both map alike.
class EmptyWindowProcess {
public:
    EmptyWindowProcess() {
        process_.start(QCoreApplication::applicationDirPath() + "/baseline-empty-window",
                       {QString::number(kClientWindow.width()), QString::number(kClientWindow.height())});
    }
    ~EmptyWindowProcess() {
        process_.kill();
        process_.waitForFinished();
    }

    // False when it never drew its first frame.
    bool shown() {
        QByteArray said;
        while (!firstFrameMoment(said)) {
            if (!process_.waitForReadyRead(10000))
                return false;
            said += process_.readAllStandardOutput();
        }
        return true;
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// The home screen in the root view as the client shows it, over the real view model, connected over the
// stealth protocol to a server for an hour and two minutes, with one statistics sample a second.
class HomeScreen {
public:
    HomeScreen() {
        repository_->restoredUser = testUser();
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            // The sidebar shows the signed-in account, as in the client.
            .signedInEmail = repository_->restoredUser->email(),
        });
        FeatureFlags::apply(nlohmann::ordered_json{{"adBlocking", true}});
        (void)root_->preferences().setInt(AdBlockStats::kPreferenceKey, 1284);
        AdBlockStats::reset(&root_->preferences());

        const bool shown = root_->openView() && root_->show(kWindow) && root_->go("/home");
        if (model_)
            model_->showConnection(sample());
        ready_ = shown && QTest::qWaitFor([this] { return settled(); }, 10000);

        sampler_.setInterval(1s);
        QObject::connect(&sampler_, &QTimer::timeout, [this] {
            ++seconds_;
            if (model_)
                model_->showConnection(sample());
        });
        sampler_.start();
    }

    ~HomeScreen() {
        root_.reset();
        AdBlockStats::reset();
        FeatureFlags::apply(nlohmann::ordered_json::object());
    }

    // False when the screen never got to its connected look.
    bool ready() const { return ready_; }
    QQuickWindow& window() const { return root_->view(); }
    void hide() { root_->view().hide(); }

private:
    QList<RouteDefinition> routes() {
        return {{"/home", QUrl("qrc:/qt/qml/Kestrow/Vpn/presentation/HomePage.qml"),
                 [this](RouteEntry&) -> QObject* {
                     const Navigator stays{.go = [](const QString&, const QVariant&) {},
                                           .push = [](const QString&, const QVariant&) {},
                                           .back = [](const QString&) {}};
                     auto* model = new HomeViewModel(
                         {.session = serviceRegistry().get<Session>(), .connect = [] {}, .disconnect = [] {}},
                         root_->preferences(), stays);
                     model_ = model;
                     return model;
                 }}};
    }

    // The connection as a statistics sample `seconds_` into the measurement finds it: its counters grow
    // at a steady pace and the latency wobbles by a few milliseconds.
    ConnectionState sample() const {
        const VpnNode node({.id = "nl-ams-2",
                            .name = "Amsterdam 2",
                            .country = "NL",
                            .countryName = "Netherlands",
                            .city = "Amsterdam",
                            .protocol = "nembra"});
        const ActiveConnection connection{.id = "c-nl-ams-2",
                                          .node = node,
                                          .protocol = "nembra",
                                          .status = "connected",
                                          .startedAt = started_};
        const ConnectionStats stats{.upload = 3'250'586 + seconds_ * 24'000,
                                    .download = 13'002'342 + seconds_ * 310'000,
                                    .latency = 38 + seconds_ % 5,
                                    .uptime = std::chrono::seconds(62 * 60 + seconds_)};
        return ConnectionState::connected(connection, stats);
    }

    bool settled() const {
        QObject* section = root_->find("homeDialSection");
        return section && section->property("settled").toBool();
    }

    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
    QPointer<HomeViewModel> model_;
    QTimer sampler_;
    qint64 seconds_ = 0;
    bool ready_ = false;
    const QDateTime started_ = QDateTime::currentDateTimeUtc().addSecs(-62 * 60);
};

// The whole client, signed in with the demo account as a person would and standing on the home screen. Run
// through QtTest, whose checks the automation steps report with.
class ClientOnTheHomeScreen : public QObject {
    Q_OBJECT

public:
    struct Reading {
        Memory client;
        Memory baseline;
    };
    // Right after the way in (onboarding, sign-in) in the same process, and after a start of a client
    // already signed in, which goes from the splash straight to the home screen, as most starts do.
    std::optional<Reading> afterSignIn;
    std::optional<Reading> startedSignedIn;

private slots:
    void signedInOnTheHomeScreen() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open(
            {.environment = {{"QT_QPA_PLATFORM", offscreenPlatformFor(folder.path())}}}, error);
        QVERIFY2(session, qPrintable(error));
        EmptyWindowProcess emptyWindow;
        QVERIFY2(emptyWindow.shown(), "the empty window never drew its first frame");
        signInToHome(*session);
        if (QTest::currentTestFailed())
            return;
        afterSignIn = reading(*session, emptyWindow);
        QVERIFY(afterSignIn);

        session->stopClient();
        acceptTermsAtNextStart(*session);
        start(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        QCOMPARE(route(client, "/home"), QStringList({"/", "/home"}));
        const AutomationClient::Poll settled =
            client.waitFor("homeDialSection", "settled", isTrue, kSettleLimit);
        QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
        startedSignedIn = reading(*session, emptyWindow);
        QVERIFY(startedSignedIn);
    }

private:
    // Both processes at the same moment, once the client's figures have settled: within a second of the
    // home screen standing still.
    static std::optional<Reading> reading(const ClientSession& session,
                                          const EmptyWindowProcess& emptyWindow) {
        runEventLoop(kWarmUp);
        const std::optional<qint64> pid = session.clientPid();
        if (!pid)
            return std::nullopt;
        const std::optional<Memory> client = memoryOf(*pid);
        const std::optional<Memory> baseline = memoryOf(emptyWindow.pid());
        if (!client || !baseline)
            return std::nullopt;
        return Reading{*client, *baseline};
    }
};

void printLoad(const char* what, const Load& load, const Load& baseline) {
    // A thousand milliseconds a second is one core kept busy.
    std::printf("  %-44s %8.2f ms/s (%.1f … %.1f)  %5.1f %% of a core", what, load.cpu, load.cpuLeast,
                load.cpuMost, load.cpu / 10.0);
    if (baseline.cpu > 0)
        std::printf("  %8.2f x baseline", load.cpu / baseline.cpu);
    std::printf("  %5.1f frames/s\n", load.frames);
}

void printMemory(const char* what, const Memory& memory, const std::optional<Memory>& baseline) {
    std::printf("  %-44s %6.1f MB PSS  %6.1f MB anonymous  %6.1f MB RSS", what,
                double(memory.pssKilobytes) / 1024.0, double(memory.anonymousKilobytes) / 1024.0,
                double(memory.rssKilobytes) / 1024.0);
    if (baseline && baseline->pssKilobytes > 0)
        std::printf("  %6.2f x baseline (PSS)", double(memory.pssKilobytes) / double(baseline->pssKilobytes));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The screen's sidebar reads the signed-in account from the keychain.
    if (!kestrow::bench::inOwnKeyring(argc, argv))
        return 1;
    QGuiApplication app(argc, argv);
    // As the client paints.
    kestrow::runner::limitPaintingThreads();

    std::printf("Processor time per second of wall time, the median (and range) of %d spans of %lld s after "
                "%lld s:\n",
                kSpans, qint64(std::chrono::duration_cast<std::chrono::seconds>(kMeasured).count()),
                qint64(std::chrono::duration_cast<std::chrono::seconds>(kWarmUp).count()));
    Load baseline;
    {
        QQuickWindow window;
        window.resize(kWindow);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "the empty window was never shown\n");
            return 1;
        }
        baseline = measureLoad(window);
    }
    printLoad("empty window, shown (baseline)", baseline, {});
    {
        HomeScreen home;
        if (!home.ready()) {
            std::fprintf(stderr, "the home screen did not reach its connected look\n");
            return 1;
        }
        printLoad("home, connected over nembra, shown", measureLoad(home.window()), baseline);
        {
            const OnOneProcessor together;
            printLoad("home, shown, all its threads on one processor", measureLoad(home.window()), baseline);
        }
        home.hide();
        printLoad("home, connected over nembra, hidden", measureLoad(home.window()), baseline);
    }

    std::printf("Memory, side by side (PSS from smaps_rollup, its anonymous part, and RSS):\n");
    if (const std::optional<QString> reason = ClientSession::unavailableReason()) {
        std::printf("  client on the home screen: skipped, %s\n", qPrintable(*reason));
    } else {
        ClientOnTheHomeScreen client;
        if (QTest::qExec(&client, QStringList{QCoreApplication::applicationFilePath(), "-silent"}) != 0 ||
            !client.afterSignIn || !client.startedSignedIn) {
            std::printf("  client on the home screen: not reached, see above\n");
        } else {
            printMemory("empty window process (baseline)", client.afterSignIn->baseline, std::nullopt);
            printMemory("client signed in, on the home screen", client.afterSignIn->client,
                        client.afterSignIn->baseline);
            printMemory("empty window process, later (baseline)", client.startedSignedIn->baseline,
                        std::nullopt);
            printMemory("client started signed in, on the home screen", client.startedSignedIn->client,
                        client.startedSignedIn->baseline);
        }
    }
    std::fflush(stdout);
    return 0;
}

#include "HomeScreenBench.moc"
