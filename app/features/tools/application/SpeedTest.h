// The speed test's measurement: latency, jitter and loss from timed TCP connects, then download and
// upload throughput from parallel transfers against the speed-test service, with a live speed while a
// transfer phase runs. One is made for each visit of the screen; closing it cancels every transfer at
// once rather than letting them run on unseen.
//
// Phases: idle → ping → download → upload → done; start() runs them all, from idle or done.
//   ping      8 connects one after another to the latency target;
//   download  6 workers (worker i first waits i × 120 ms), each fetching 50 MiB streams again and again
//             until the phase's 9 s are over; the request a worker is reading then is cancelled;
//   upload    4 workers likewise posting 2 MiB of zeros; a request running at the deadline finishes
//             and its bytes count.
// Failed transfers are retried by their worker until the deadline; nothing is ever shown as an error.
#pragma once

#include "core/network/CancelToken.h"
#include "core/utils/TimerFactory.h"
#include "features/tools/domain/ThroughputMeter.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

namespace kestrow {

class SpeedTestClient;

class SpeedTest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the speed test's screen")
    // The running phase.
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // Mbps: the latest live sample of the running transfer phase; 0 between phases.
    Q_PROPERTY(double currentSpeed READ currentSpeed NOTIFY currentSpeedChanged)

public:
    enum class Phase { Idle, Ping, Download, Upload, Done };
    Q_ENUM(Phase)

    static constexpr int kLatencyAttempts = 8;
    static constexpr qint64 kDownloadBytes = 52'428'800;
    static constexpr qsizetype kUploadBytes = 2'097'152;
    static constexpr int kDownloadWorkers = 6;
    static constexpr int kUploadWorkers = 4;
    static constexpr std::chrono::milliseconds kWorkerStagger{120};
    static constexpr qint64 kPhaseMs = 9000;

    // Absent figures are not known yet, or, for ping and jitter, no connect succeeded.
    struct Results {
        std::optional<double> download;
        std::optional<double> upload;
        std::optional<int> ping;
        std::optional<int> jitter;
        std::optional<double> packetLoss;
        bool operator==(const Results&) const = default;
    };

    // How one connect is timed: whole milliseconds, or none when it failed.
    using Probe = std::function<QCoro::Task<std::optional<qint64>>(QString host, qint64 port)>;

    struct Services {
        std::shared_ptr<SpeedTestClient> client;
        QString latencyHost;
        quint16 latencyPort = 0;
        // Ping::measure unless a test says otherwise.
        Probe probe;
        // Whole milliseconds of a monotonic clock; a steady clock unless a test says otherwise.
        std::function<qint64()> nowMs;
        // Start the workers after their stagger.
        TimerFactory timers = realTimers();
    };

    explicit SpeedTest(Services services, QObject* parent = nullptr);
    ~SpeedTest() override;

    Phase phase() const { return phase_; }
    double currentSpeed() const { return currentSpeed_; }
    const Results& results() const { return results_; }

    // Starts a test from idle or done: clears the results and runs every phase. Does nothing while a
    // test runs or once closed.
    Q_INVOKABLE void start();
    // Cancels every transfer at once and stops the test; nothing changes afterwards.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void phaseChanged();
    void currentSpeedChanged();
    void resultsChanged();

private:
    // The shared counters, deadline and cancel handles of one transfer phase.
    struct TransferRun {
        Phase phase;
        qint64 deadline;
        ThroughputMeter meter;
        int workersLeft;
        std::vector<std::unique_ptr<QObject>> startTimers;
        std::vector<std::shared_ptr<CancelToken>> handles;
    };

    QCoro::Task<> measureLatency();
    void startTransfers(Phase phase);
    QCoro::Task<> work();
    // What a transfer reports as it goes: a download's pieces count up to the first after the deadline,
    // which ends the request; an upload counts what went out since its last report.
    std::function<void(qint64)> downloadCounter(const std::shared_ptr<CancelToken>& handle);
    std::function<void(qint64)> uploadCounter();
    void count(qint64 bytes);
    void workerEnded();
    void finishTransfers();
    void setPhase(Phase phase);
    void setCurrentSpeed(double speed);
    bool deadlinePassed() const;

    Services services_;
    Phase phase_ = Phase::Idle;
    double currentSpeed_ = 0;
    Results results_;
    std::unique_ptr<TransferRun> run_;
    // Made once per upload phase; every upload request sends it.
    QByteArray uploadBody_;
    bool closed_ = false;
};

} // namespace kestrow
