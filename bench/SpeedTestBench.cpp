// What the real client costs while its speed test runs at loopback speed against the devserver: processor
// time per second of wall time on the speed test's screen at rest and during a whole run (its transfers and
// its moving gauge), the figures the run measured, and the client's peak resident memory before and after
// the run — the 50 MiB downloads are read as streams, so the peak should hardly move. Printed as plain
// lines; Google Benchmark's options, which ./dev bench passes to every benchmark, are ignored.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "OwnKeyring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

constexpr std::chrono::milliseconds kAtRest{3000};
constexpr std::chrono::milliseconds kRunLimit{40000};

// Processor seconds the process has used so far, user and system.
std::optional<double> cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces, from the third on.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<qint64> statusKilobytes(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0).toLongLong();
    }
    return std::nullopt;
}

// Milliseconds of processor time per second of wall time between two readings.
struct CpuWatch {
    qint64 pid;
    double cpuAtStart = cpuSeconds(pid).value_or(0);
    QElapsedTimer wall = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    double load() const {
        return (cpuSeconds(pid).value_or(0) - cpuAtStart) * 1000.0 / (double(wall.nsecsElapsed()) / 1e9);
    }
};

class SpeedTestRun : public QObject {
    Q_OBJECT

private slots:
    void aWholeRunAtLoopbackSpeed() {
        const std::unique_ptr<ClientSession> session = signedInSession({});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openFromDrawer(client, "drawerSpeedTest", "/speed-test");
        if (QTest::currentTestFailed())
            return;
        const std::optional<qint64> pid = session->clientPid();
        QVERIFY(pid);

        QTest::qWait(1000);
        const CpuWatch rest{*pid};
        QTest::qWait(int(kAtRest.count()));
        const double restLoad = rest.load();
        const std::optional<qint64> peakBefore = statusKilobytes(*pid, "VmHWM");

        const CpuWatch run{*pid};
        clickWhenShown(client, "speedGauge");
        const AutomationClient::Poll done = client.waitFor(
            "speedScreen", "phase", [](const json& value) { return value == "done"; }, kRunLimit);
        QVERIFY2(done.satisfied, describe(done.lastAnswer));
        const double runLoad = run.load();
        const double runSeconds = double(run.wall.elapsed()) / 1000.0;
        const std::optional<qint64> peakAfter = statusKilobytes(*pid, "VmHWM");

        std::printf("Client processor time per second of wall time (1000 ms/s = one core):\n");
        std::printf("  %-48s %8.1f ms/s\n", "speed test screen, at rest", restLoad);
        std::printf("  %-48s %8.1f ms/s  over %.1f s\n", "a whole run at loopback speed", runLoad,
                    runSeconds);
        std::printf("Figures measured: download %s Mbps, upload %s Mbps, ping %s ms\n",
                    qPrintable(textOf(client, "speedDownload")), qPrintable(textOf(client, "speedUpload")),
                    qPrintable(textOf(client, "speedPing")));
        if (peakBefore && peakAfter) {
            std::printf("Client peak resident memory (VmHWM):\n");
            std::printf("  %-48s %8.1f MB\n", "before the run", double(*peakBefore) / 1024.0);
            std::printf("  %-48s %8.1f MB  (+%.1f MB)\n", "after the run", double(*peakAfter) / 1024.0,
                        double(*peakAfter - *peakBefore) / 1024.0);
        }
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!kestrow::bench::inOwnKeyring(argc, argv))
        return 1;
    QGuiApplication app(argc, argv);
    if (const std::optional<QString> reason = ClientSession::unavailableReason()) {
        std::printf("speed test: skipped, %s\n", qPrintable(*reason));
        return 0;
    }
    SpeedTestRun run;
    return QTest::qExec(&run, QStringList{QCoreApplication::applicationFilePath(), "-silent"});
}

#include "SpeedTestBench.moc"
