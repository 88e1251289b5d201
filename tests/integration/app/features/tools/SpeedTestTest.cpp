// The speed test's run against real servers on loopback, with a clock and timers the test moves: the
// phases in order, the latency figures, the staggered workers, what a phase's result is made of, the
// deadline, and closing, which ends every transfer on the server at once.
#include "features/tools/application/SpeedTest.h"

#include "DevServerProcess.h"
#include "ManualTimers.h"
#include "SignedHttp.h"
#include "TestHttpServer.h"
#include "features/tools/infrastructure/SpeedTestClient.h"

#include <QTest>
#include <atomic>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using Phase = SpeedTest::Phase;

namespace {

// The servers' handlers may move it too, from their own threads.
struct Clock {
    // Held by shared pointer, so copies of the clock and the functions from source() read one
    // counter, and a function kept by the speed test stays valid by itself. Time stands still
    // until a test adds to it.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(50'000);
    std::function<qint64()> source() const {
        return [now = now] { return now->load(); };
    }
};

// Latency from real connects to the devserver's port, transfers from its speed-test paths.
SpeedTest::Services againstDevserver(const DevServerProcess& server, const Clock& clock,
                                     const ManualTimers& timers) {
    return {.client = std::make_shared<SpeedTestClient>(server.origin(), QStringList()),
            .latencyHost = QStringLiteral("127.0.0.1"),
            .latencyPort = server.port(),
            .probe = {},
            .nowMs = clock.source(),
            .timers = timers.factory()};
}

// A failed request gives -1, not 0, so a wait for "no transfers left" cannot pass just because the
// server did not answer.
int running(SignedHttp& http, const char* which) {
    const HttpResult answer = http.admin("GET", "/admin/speed-test");
    return answer.status == 200 ? answer.data.value(which, -1) : -1;
}

// A timer that has been stopped stays in the started list with an empty handle. Leaving those out
// gives the delays still pending, in the order they were started.
QList<std::chrono::milliseconds> liveDelays(const ManualTimers& timers) {
    QList<std::chrono::milliseconds> delays;
    for (const ManualTimers::Started& timer : *timers.started) {
        if (timer.handle)
            delays << timer.delay;
    }
    return delays;
}

// The delays are collected once, before the first timer fires, so a delay added by a callback
// waits for the next call.
void fireAll(const ManualTimers& timers) {
    for (const std::chrono::milliseconds delay : liveDelays(timers))
        timers.fire(delay);
}

} // namespace

class SpeedTestTest : public QObject {
    Q_OBJECT
private slots:
    void aRunAgainstTheDevserverGoesThroughEveryPhase() {
        DevServerProcess server;
        SignedHttp admin(server);
        Clock clock;
        ManualTimers timers;
        SpeedTest test(againstDevserver(server, clock, timers));
        // Seeded with the phase before the start, because the signal reports changes alone and the
        // final comparison expects Idle in front.
        QList<Phase> phases{test.phase()};
        connect(&test, &SpeedTest::phaseChanged, this, [&] { phases << test.phase(); });

        test.start();
        QCOMPARE(test.phase(), Phase::Ping);
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Download, 10000);
        // Real connects have no fixed duration, so ping and jitter are checked for presence. The
        // loss can be exact: with the devserver listening, no probe fails.
        QVERIFY(test.results().ping.has_value());
        QCOMPARE(test.results().jitter.has_value(), true);
        QCOMPARE(test.results().packetLoss, std::optional<double>(0));

        // The later download workers start 120 ms apart, on five timers. The manual timers do not
        // follow the clock, so moving the clock starts no worker; fireAll() does.
        QCOMPARE(liveDelays(timers), (QList<std::chrono::milliseconds>{120ms, 240ms, 360ms, 480ms, 600ms}));
        fireAll(timers);
        *clock.now += 2000;
        QTRY_VERIFY_WITH_TIMEOUT(test.currentSpeed() > 0, 10000);
        *clock.now += 7001;
        // The clock has moved 2000 + 7001 = 9001 ms since the download began, one past kPhaseMs,
        // which ends the phase.
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Upload, 10000);
        QVERIFY(test.results().download.value_or(0) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(running(admin, "downloads"), 0, 10000);

        // The download's timers go once the loop is back.
        QTRY_COMPARE_WITH_TIMEOUT(liveDelays(timers), (QList<std::chrono::milliseconds>{120ms, 240ms, 360ms}),
                                  10000);
        fireAll(timers);
        *clock.now += 2000;
        QTRY_VERIFY_WITH_TIMEOUT(test.currentSpeed() > 0, 10000);
        *clock.now += 7001;
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Done, 10000);
        QVERIFY(test.results().upload.value_or(0) > 0);
        QCOMPARE(test.currentSpeed(), 0.0);
        // Checked once, without waiting: by the time the phase is Done the server must have no
        // upload left.
        QCOMPARE(running(admin, "uploads"), 0);
        QCOMPARE(phases,
                 (QList<Phase>{Phase::Idle, Phase::Ping, Phase::Download, Phase::Upload, Phase::Done}));
    }

    // Every byte the server sent or took is in the result: downloads of 1000 bytes until the deadline,
    // with the clock held before the ramp-up ends, then a single upload that is still running when the
    // deadline passes. Both results fall back to all bytes over the phase's 9001 ms.
    void resultsHoldEveryByteOfThePhase() {
        TestHttpServer server;
        Clock clock;
        ManualTimers timers;
        server.route("GET", "/__down",
                     CannedResponse{200, QByteArray(1000, '\0'), "application/octet-stream"});
        // Written in the test's thread and read by the upload handler in a server thread, hence
        // atomic.
        std::atomic<qint64> uploadDeadline = 0;
        server.route("POST", "/__up", [&](const RecordedRequest&) {
            *clock.now = uploadDeadline + 1;
            return CannedResponse{200, "{}"};
        });
        QList<std::pair<QString, qint64>> probed;
        // One entry per probe, taken from the front; empty means a failed connect. The run makes
        // eight probes, and takeFirst() needs a non-empty list, so the two numbers must agree.
        QList<std::optional<qint64>> times{10, 12, 14, {}, {}, {}, {}, {}};
        const SpeedTest::Probe probe = [&](QString host, qint64 port) -> QCoro::Task<std::optional<qint64>> {
            probed.append({host, port});
            co_return times.takeFirst();
        };
        SpeedTest test(
            {.client = std::make_shared<SpeedTestClient>(server.baseUrl().toString(), QStringList()),
             .latencyHost = QStringLiteral("latency.test"),
             .latencyPort = 4443,
             .probe = probe,
             .nowMs = clock.source(),
             .timers = timers.factory()});
        qint64 uploadStart = 0;
        connect(&test, &SpeedTest::phaseChanged, this, [&] {
            if (test.phase() != Phase::Upload)
                return;
            // Entering Upload puts the clock exactly on the deadline, not past it, so the first
            // worker still sends its request. The handler for that request then adds the last
            // millisecond, which makes the upload end after the deadline.
            uploadStart = clock.now->load();
            uploadDeadline = uploadStart + SpeedTest::kPhaseMs;
            *clock.now = uploadDeadline.load();
        });

        const qint64 downloadStart = clock.now->load();
        test.start();
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Download, 10000);
        QCOMPARE(probed, (QList<std::pair<QString, qint64>>(8, {QStringLiteral("latency.test"), 4443})));
        // The three answers 10, 12 and 14 give a ping of 12 and a jitter of 1. Five of eight
        // probes failed: 5 / 8 = 62.5 percent.
        QCOMPARE(test.results().ping, std::optional<int>(12));
        QCOMPARE(test.results().jitter, std::optional<int>(1));
        QCOMPARE(test.results().packetLoss, std::optional<double>(62.5));

        fireAll(timers);
        *clock.now += 500;
        // Twelve requests take more than one round from the workers, so downloads that finished
        // and were followed by others are part of the sum.
        QTRY_VERIFY_WITH_TIMEOUT(server.count("GET", "/__down") >= 12, 10000);
        *clock.now = downloadStart + SpeedTest::kPhaseMs + 1;
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Upload, 10000);
        const int downloads = server.count("GET", "/__down");
        // Megabits per second over 9001 ms. With 12 downloads that is 12 * 1000 * 8 = 96000 bits /
        // 9.001 s / 1e6, about 0.01067.
        QCOMPARE(*test.results().download, downloads * 1000 * 8 / 9.001 / 1e6);
        for (const RecordedRequest& request : server.requests()) {
            // The request asks for 52428800 bytes while the server answers with 1000, so the
            // figure above can come out right only if received bytes are counted, not requested
            // ones.
            if (request.method == "GET")
                QCOMPARE(request.query, QByteArray("bytes=52428800"));
        }

        QTRY_COMPARE_WITH_TIMEOUT(server.count("POST", "/__up"), 1, 10000);
        // The workers still waiting for their start find the deadline passed.
        QTRY_COMPARE_WITH_TIMEOUT(liveDelays(timers).size(), 3, 10000);
        // These three workers start after the deadline and must leave without a request, so the
        // POST count below is still 1.
        fireAll(timers);
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Done, 10000);
        QCOMPARE(server.count("POST", "/__up"), 1);
        QCOMPARE(*test.results().upload, SpeedTest::kUploadBytes * 8 / 9.001 / 1e6);
        // Confirms the 9.001 s used above: nothing but the upload handler moved the clock after
        // the phase began.
        QCOMPARE(clock.now->load(), uploadStart + SpeedTest::kPhaseMs + 1);
    }

    void closingEndsEveryTransferAtOnce_data() {
        QTest::addColumn<Phase>("closedIn");
        QTest::newRow("download") << Phase::Download;
        QTest::newRow("upload") << Phase::Upload;
    }
    void closingEndsEveryTransferAtOnce() {
        QFETCH(Phase, closedIn);
        DevServerProcess server;
        SignedHttp admin(server);
        Clock clock;
        ManualTimers timers;
        SpeedTest test(againstDevserver(server, clock, timers));
        test.start();
        QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Download, 10000);
        if (closedIn == Phase::Upload) {
            fireAll(timers);
            *clock.now += SpeedTest::kPhaseMs + 1;
            QTRY_COMPARE_WITH_TIMEOUT(test.phase(), Phase::Upload, 10000);
            // Waits until the download's timers are gone and the upload's three are there, so that
            // the next fireAll() starts upload workers and nothing else.
            QTRY_COMPARE_WITH_TIMEOUT(liveDelays(timers).size(), 3, 10000);
        }
        fireAll(timers);
        const char* which = closedIn == Phase::Download ? "downloads" : "uploads";
        // At least two transfers must be open at the same time, or the test would not show that
        // closing ends more than one.
        QTRY_VERIFY_WITH_TIMEOUT(running(admin, which) >= 2, 10000);

        // Counting begins after the phase under test is reached, so a single signal from here on
        // is a failure.
        int changes = 0;
        connect(&test, &SpeedTest::phaseChanged, this, [&] { ++changes; });
        connect(&test, &SpeedTest::resultsChanged, this, [&] { ++changes; });
        test.close();
        QVERIFY(test.isClosed());
        QTRY_COMPARE_WITH_TIMEOUT(running(admin, which), 0, 10000);
        *clock.now += 2 * SpeedTest::kPhaseMs;
        // With the deadline long past, a timer or transfer that survived close() would move the
        // phase or the results now.
        fireAll(timers);
        QCOMPARE(test.phase(), closedIn);
        QCOMPARE(changes, 0);
        // Closing is final: a later start() leaves the phase where it was.
        test.start();
        QCOMPARE(test.phase(), closedIn);
    }
};

QTEST_GUILESS_MAIN(SpeedTestTest)
#include "SpeedTestTest.moc"
