// How soon the real client shows something and how soon a signed-in user can use it, beside an empty Qt
// Quick window of the same size: from the moment each process is executed to its first frame (for the
// client, the first frame of its root view: the splash), and for the client also to an interactive home
// screen (on "/home" with the page transition over), which includes the splash's fixed 1.2 s. Each is
// started several times (KESTROW_BENCH_STARTUP_RUNS, 5 unless set), the empty window and the client in
// turn; medians, minima and maxima are printed as plain lines with the ratio to the baseline's median.
// Google Benchmark's options, which ./dev bench passes to every benchmark, are ignored.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "OffscreenScreen.h"
#include "ProcessFigures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>

using namespace kestrow::testing;
using namespace kestrow::bench;
using json = nlohmann::ordered_json;

namespace {

constexpr std::chrono::milliseconds kFrameLimit{20000};

double now() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    return double(wall.tv_sec) + double(wall.tv_nsec) / 1e9;
}

void pause(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

int runs() {
    const int asked = qEnvironmentVariableIntValue("KESTROW_BENCH_STARTUP_RUNS");
    return asked > 0 ? asked : 5;
}

// Milliseconds from the empty window's execution to its first frame.
std::optional<double> emptyWindowFirstFrame(const QString& stampFile) {
    QFile::remove(stampFile);
    const QStringList command = startedWithStamp(
        stampFile, {QCoreApplication::applicationDirPath() + "/baseline-empty-window",
                    QString::number(kClientWindow.width()), QString::number(kClientWindow.height())});
    QProcess window;
    window.start(command.first(), command.mid(1));
    QByteArray said;
    std::optional<double> frame;
    const QDeadlineTimer deadline(kFrameLimit);
    while (!(frame = firstFrameMoment(said)) && !deadline.hasExpired() && window.waitForReadyRead(1000))
        said += window.readAllStandardOutput();
    window.kill();
    window.waitForFinished();
    const std::optional<double> started = stampIn(stampFile);
    if (!frame || !started)
        return std::nullopt;
    return (*frame - *started) * 1000.0;
}

class ClientStarts : public QObject {
    Q_OBJECT

public:
    QList<double> baselineFrames;
    QList<double> clientFrames;
    QList<double> interactive;

private slots:
    void signedInClientStartedAgainAndAgain() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString stampFile = folder.filePath("started");
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open(
            {.environment = clientEnvironment(folder), .clientLauncher = startedWithStamp(stampFile, {})},
            error);
        QVERIFY2(session, qPrintable(error));
        // Signed in with the demo account, remembered, and the terms accepted at the next start: every start
        // after that goes from the splash to the home screen.
        signInToHome(*session);
        if (QTest::currentTestFailed())
            return;
        session->stopClient();
        acceptTermsAtNextStart(*session);
        if (QTest::currentTestFailed())
            return;

        for (int run = 0; run < runs(); ++run) {
            const std::optional<double> baseline = emptyWindowFirstFrame(stampFile);
            QVERIFY2(baseline, "the empty window did not show its first frame");
            baselineFrames << *baseline;

            QFile::remove(stampFile);
            const qsizetype printedBefore = session->clientOutput().size();
            start(*session);
            if (QTest::currentTestFailed())
                return;
            const std::optional<double> home = homeInteractiveAt(session->automation());
            QVERIFY2(home, qPrintable("the home screen did not become interactive; it stands on " +
                                      locationOf(session->automation())));
            const std::optional<double> frame = firstFrameMoment(session->clientOutput().mid(printedBefore));
            const std::optional<double> started = stampIn(stampFile);
            QVERIFY2(frame && started, session->clientOutput().mid(printedBefore).constData());
            clientFrames << (*frame - *started) * 1000.0;
            interactive << (*home - *started) * 1000.0;
            session->stopClient();
        }
    }

private:
    static QMap<QString, QString> clientEnvironment(const QTemporaryDir& folder) {
        return {{"KESTROW_LOG_FIRST_FRAME", "1"}, {"QT_QPA_PLATFORM", offscreenPlatformFor(folder.path())}};
    }

    // The moment the client answered that it stands on "/home" with no page transition running, polled
    // every 10 ms; nothing when it does not within the route limit.
    static std::optional<double> homeInteractiveAt(AutomationClient& client) {
        const QDeadlineTimer deadline(kRouteLimit);
        while (!deadline.hasExpired()) {
            if (client.location().value("location", std::string()) == "/home" &&
                isFalse(value(client, "appStack", "busy")))
                return now();
            pause(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
};

void printSpread(const char* what, const QList<double>& values, std::optional<double> baseline) {
    const Spread spread = spreadOf(values);
    std::printf("  %-48s median %7.1f ms  min %7.1f  max %7.1f", what, spread.median, spread.min, spread.max);
    if (baseline && *baseline > 0)
        std::printf("  %6.2f x baseline", spread.median / *baseline);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const std::optional<QString> reason = ClientSession::unavailableReason()) {
        std::printf("start-up: skipped, %s\n", qPrintable(*reason));
        return 0;
    }
    ClientStarts starts;
    const int failed = QTest::qExec(&starts, QStringList{QCoreApplication::applicationFilePath(), "-silent"});
    if (failed || starts.clientFrames.isEmpty())
        return 1;
    std::printf("Start-up, from the process's execution, %lld runs each, offscreen, %dx%d:\n",
                qint64(starts.clientFrames.size()), kClientWindow.width(), kClientWindow.height());
    const double baseline = spreadOf(starts.baselineFrames).median;
    printSpread("empty window, first frame (baseline)", starts.baselineFrames, std::nullopt);
    printSpread("client, first frame (the splash)", starts.clientFrames, baseline);
    printSpread("client signed in, home screen interactive", starts.interactive, baseline);
    std::fflush(stdout);
    return 0;
}

#include "StartupBench.moc"
