// Whether the real client keeps growing while it stays connected: signed in, connected through the real
// helper daemon (simulated engine, in a network namespace) with statistics arriving every second and a
// little traffic through the tunnel, its proportional memory (PSS), its anonymous memory (which, unlike PSS,
// does not move when other processes map or unmap the libraries it shares) and its open file descriptors
// are sampled every 30 s, each time right after the script engine's garbage collection (whose own cycle
// would otherwise show as minutes of growth and a sudden fall), and the least-squares slopes are printed in
// MB and descriptors per hour. The first sample is taken 30 s after the connection is up, once its first
// caches have filled. Every few minutes
// (KESTROW_BENCH_SOAK_RECONNECT_MINUTES, a tenth of the soak unless set) the user disconnects and connects
// again; at each disconnect the client's wake-ups per second while it stands disconnected are counted, and
// a timer a connection left running would raise them from one reconnect to the next. The soak lasts
// KESTROW_BENCH_SOAK_MINUTES minutes (3 unless set; 60 for a long run). KESTROW_BENCH_SOAK_LAUNCHER names a
// command the client is started through, words split at spaces (e.g. "heaptrack -o /tmp/soak" to see where
// growth comes from). Printed as plain lines; Google Benchmark's options, which ./dev bench passes to every
// benchmark, are ignored.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "OffscreenScreen.h"
#include "ProcessFigures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace kestrow::testing;
using namespace kestrow::bench;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr std::chrono::seconds kSampleEvery = 30s;
// Datagrams into the tunnel now and then, so that the figures the samples carry keep changing.
constexpr std::chrono::seconds kTrafficEvery = 5s;
constexpr int kDatagrams = 40;

constexpr std::chrono::seconds kIdleCount = 10s;

std::chrono::minutes soakLength() {
    const int asked = qEnvironmentVariableIntValue("KESTROW_BENCH_SOAK_MINUTES");
    return std::chrono::minutes(asked > 0 ? asked : 3);
}

std::chrono::minutes reconnectEvery() {
    const int asked = qEnvironmentVariableIntValue("KESTROW_BENCH_SOAK_RECONNECT_MINUTES");
    return std::chrono::minutes(asked > 0 ? asked : std::max<int>(1, int(soakLength().count() / 10)));
}

void pause(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Sample {
    double seconds = 0;
    Memory memory;
    qint64 openFiles = 0;
    Threads threads;
};

struct WakeUps {
    double wholeClient = 0;
    // The native host's thread alone, where a statistics or latency timer left running would show.
    double host = 0;
};

// Wake-ups per second while the client stands as it is for a few seconds.
std::optional<WakeUps> wakeUpsPerSecond(qint64 pid) {
    const std::optional<Threads> before = threadsOf(pid, "vpn-host");
    pause(kIdleCount);
    const std::optional<Threads> after = threadsOf(pid, "vpn-host");
    if (!before || !after)
        return std::nullopt;
    const double seconds = double(kIdleCount.count());
    return WakeUps{double(after->wakeUps - before->wakeUps) / seconds,
                   double(after->threadWakeUps - before->threadWakeUps) / seconds};
}

class ConnectedSoak : public QObject {
    Q_OBJECT

public:
    QList<Sample> samples;
    // Wake-ups per second of the disconnected client, one figure per reconnect.
    QList<WakeUps> idleWakeUps;
    QString statusAtEnd;

private:
    void reconnect(ClientSession& session, qint64 pid) {
        AutomationClient& client = session.automation();
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "EXPOSED");
        if (QTest::currentTestFailed())
            return;
        const std::optional<WakeUps> idle = wakeUpsPerSecond(pid);
        QVERIFY2(idle, "the client has gone");
        idleWakeUps << *idle;
        std::printf("  reconnect %lld, while disconnected: %.1f wake-ups/s on the host thread, %.1f in the "
                    "whole client\n",
                    qint64(idleWakeUps.size()), idle->host, idle->wholeClient);
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
    }

private slots:
    void staysConnected() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::unique_ptr<ClientSession> session =
            signedInSession({.helper = true,
                             .systemLocale = "en_US.UTF-8",
                             .environment = {{"QT_QPA_PLATFORM", offscreenPlatformFor(folder.path())}},
                             .clientLauncher = qEnvironmentVariable("KESTROW_BENCH_SOAK_LAUNCHER")
                                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts)});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "homeDial");
        expectHomeStatus(client, "PROTECTED");
        if (QTest::currentTestFailed())
            return;
        const std::optional<qint64> pid = session->clientPid();
        QVERIFY(pid);

        QElapsedTimer soak;
        soak.start();
        const auto traffic = [&] { (void)session->network().sendUdp("172.19.34.2", 9, kDatagrams); };
        QTimer trafficTimer;
        trafficTimer.setInterval(kTrafficEvery);
        connect(&trafficTimer, &QTimer::timeout, traffic);
        trafficTimer.start();
        const std::chrono::milliseconds length = soakLength();
        std::chrono::milliseconds nextReconnect = reconnectEvery();
        for (std::chrono::milliseconds next = kSampleEvery; next <= length + kSampleEvery;
             next += kSampleEvery) {
            pause(std::max(std::chrono::milliseconds(0), next - std::chrono::milliseconds(soak.elapsed())));
            if (std::chrono::milliseconds(soak.elapsed()) >= nextReconnect && next <= length) {
                nextReconnect += reconnectEvery();
                reconnect(*session, *pid);
                if (QTest::currentTestFailed())
                    return;
            }
            const json collected = client.collectGarbage();
            QVERIFY2(collected.value("ok", false), collected.dump().c_str());
            const std::optional<Memory> memory = memoryOf(*pid);
            const std::optional<qint64> openFiles = openFilesOf(*pid);
            const std::optional<Threads> threads = threadsOf(*pid);
            QVERIFY2(memory && openFiles && threads, "the client has gone");
            samples << Sample{double(soak.elapsed()) / 1000.0, *memory, *openFiles, *threads};
            std::printf("  %7.0f s  %7.1f MB PSS  %7.1f MB anonymous  %7.1f MB RSS  %5lld open files  %3lld "
                        "threads\n",
                        samples.last().seconds, double(memory->pssKilobytes) / 1024.0,
                        double(memory->anonymousKilobytes) / 1024.0, double(memory->rssKilobytes) / 1024.0,
                        *openFiles, threads->count);
            std::fflush(stdout);
        }
        statusAtEnd = textOf(client, "homeStatusLabel");
    }
};

QList<std::pair<double, double>> pointsOf(const QList<Sample>& samples,
                                          const std::function<double(const Sample&)>& figure) {
    QList<std::pair<double, double>> points;
    for (const Sample& sample : samples)
        points.append({sample.seconds / 3600.0, figure(sample)});
    return points;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const std::optional<QString> reason = ClientSession::unavailableReason()) {
        std::printf("soak: skipped, %s\n", qPrintable(*reason));
        return 0;
    }
    std::printf("Connected soak, %lld min, a sample every %lld s, a reconnect every %lld min:\n",
                qint64(soakLength().count()), qint64(kSampleEvery.count()), qint64(reconnectEvery().count()));
    // QtTest ends a test function after five minutes unless told otherwise.
    const std::chrono::milliseconds limit = soakLength() + 10min;
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(limit.count())));
    ConnectedSoak soak;
    const int failed = QTest::qExec(&soak, QStringList{QCoreApplication::applicationFilePath(), "-silent"});
    if (failed || soak.samples.size() < 2)
        return 1;
    const std::optional<double> memory = leastSquaresSlope(
        pointsOf(soak.samples, [](const Sample& s) { return double(s.memory.pssKilobytes) / 1024.0; }));
    const std::optional<double> anonymous = leastSquaresSlope(
        pointsOf(soak.samples, [](const Sample& s) { return double(s.memory.anonymousKilobytes) / 1024.0; }));
    const std::optional<double> files =
        leastSquaresSlope(pointsOf(soak.samples, [](const Sample& s) { return double(s.openFiles); }));
    std::printf("  %-44s %+8.2f MB/h\n", "PSS slope (least squares)", *memory);
    std::printf("  %-44s %+8.2f MB/h\n", "anonymous memory slope (least squares)", *anonymous);
    std::printf("  %-44s %+8.2f fds/h\n", "open files slope (least squares)", *files);
    const std::optional<double> threads =
        leastSquaresSlope(pointsOf(soak.samples, [](const Sample& s) { return double(s.threads.count); }));
    std::printf("  %-44s %+8.2f threads/h\n", "threads slope (least squares)", *threads);
    if (!soak.idleWakeUps.isEmpty())
        std::printf("  %-44s %lld; disconnected, the host thread woke %.1f/s at the first, %.1f/s at the "
                    "last (whole client %.0f/s, %.0f/s)\n",
                    "reconnects", qint64(soak.idleWakeUps.size()), soak.idleWakeUps.first().host,
                    soak.idleWakeUps.last().host, soak.idleWakeUps.first().wholeClient,
                    soak.idleWakeUps.last().wholeClient);
    std::printf("  %-44s %s\n", "status at the end", qPrintable(soak.statusAtEnd));
    std::fflush(stdout);
    return 0;
}

#include "SoakBench.moc"
