/*
 * Measures a connection in three steps: latency probes one after another, then a download phase
 * and an upload phase, each with several workers repeating transfers until a common deadline. What
 * belongs to one phase sits in run_: its deadline, meter, timers, cancel handles and the number of
 * workers left. Counters given to the client feed the meter as bytes move, and the last worker to
 * end stores the result and starts the next phase. close() may come at any moment, so coroutines
 * and counters check for it before they touch the test again.
 */
#include "SpeedTest.h"

#include "core/network/Ping.h"
#include "features/tools/domain/LatencySummary.h"
#include "features/tools/infrastructure/SpeedTestClient.h"

#include <QDebug>
#include <QPointer>
#include <chrono>

namespace kestrow {

namespace {

// A steady clock never goes back and ignores changes to the system time, so a phase keeps its
// length.
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SpeedTest::SpeedTest(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {
    if (!services_.probe)
        services_.probe = &Ping::measure;
    if (!services_.nowMs)
        services_.nowMs = &steadyMs;
}

SpeedTest::~SpeedTest() {
    close();
}

void SpeedTest::start() {
    // A test can be started again once it is done, but not while one is running.
    if (closed_ || (phase_ != Phase::Idle && phase_ != Phase::Done))
        return;
    results_ = {};
    emit resultsChanged();
    setCurrentSpeed(0);
    setPhase(Phase::Ping);
    measureLatency();
}

void SpeedTest::close() {
    if (closed_)
        return;
    // Set before the cancels, so that a worker woken by one leaves its loop instead of starting
    // another transfer.
    closed_ = true;
    if (!run_)
        return;
    // Workers waiting for their start never begin; those in flight end now, each seeing the test closed.
    run_->startTimers.clear();
    const std::vector<std::shared_ptr<CancelToken>> handles = run_->handles;
    for (const std::shared_ptr<CancelToken>& handle : handles)
        handle->cancel();
}

QCoro::Task<> SpeedTest::measureLatency() {
    QPointer<SpeedTest> self(this);
    const Probe probe = services_.probe;
    const QString host = services_.latencyHost;
    const quint16 port = services_.latencyPort;
    QList<std::optional<qint64>> attempts;
    for (int i = 0; i < kLatencyAttempts; ++i) {
        std::optional<qint64> milliseconds;
        try {
            milliseconds = co_await probe(host, port);
        } catch (...) {
            qDebug() << "[SpeedTest] a latency probe failed";
        }
        if (!self || closed_)
            co_return;
        // A failed probe stays in the list as an empty entry, so the summary is always made from
        // kLatencyAttempts entries and can tell how many were lost.
        attempts << milliseconds;
    }
    const LatencySummary summary = LatencySummary::of(attempts);
    results_.ping = summary.ping;
    results_.jitter = summary.jitter;
    results_.packetLoss = summary.packetLoss;
    emit resultsChanged();
    startTransfers(Phase::Download);
}

void SpeedTest::startTransfers(Phase phase) {
    const int workers = phase == Phase::Download ? kDownloadWorkers : kUploadWorkers;
    const qint64 now = services_.nowMs();
    // Made once and kept for later transfers and runs.
    if (phase == Phase::Upload && uploadBody_.isEmpty())
        uploadBody_ = QByteArray(kUploadBytes, '\0');
    // All workers count as left from the start, including those whose timer has yet to fire;
    // otherwise an early finisher could end the phase before they began.
    run_ = std::make_unique<TransferRun>(
        TransferRun{phase, now + kPhaseMs, ThroughputMeter(now), workers, {}, {}});
    setCurrentSpeed(0);
    setPhase(phase);
    // Of three workers, one starts directly below and the others after one and two staggers. run_
    // must be complete by then, as work() reads it at once.
    for (int i = 1; i < workers; ++i)
        run_->startTimers.push_back(services_.timers(kWorkerStagger * i, false, [this] { work(); }));
    work();
}

QCoro::Task<> SpeedTest::work() {
    QPointer<SpeedTest> self(this);
    // Kept by the worker, so that the client outlives every transfer it has in flight.
    const std::shared_ptr<SpeedTestClient> client = services_.client;
    const Phase phase = run_->phase;
    // A worker whose timer fires after the deadline makes no transfer, but still reports its end,
    // without which the phase would never finish.
    while (!deadlinePassed()) {
        auto handle = std::make_shared<CancelToken>();
        run_->handles.push_back(handle);
        // The transfer is made apart from the co_await: temporaries that live across a suspension are
        // destroyed twice by the compiler we build with.
        QCoro::Task<bool> transfer = phase == Phase::Download
                                         ? client->download(kDownloadBytes, handle, downloadCounter(handle))
                                         : client->upload(uploadBody_, handle, uploadCounter());
        co_await std::move(transfer);
        if (!self || closed_)
            co_return;
    }
    // Must stay the worker's last step: if it is the last one left, this replaces or resets run_.
    workerEnded();
}

// Counts the bytes of one download and ends it once the deadline has passed, so a large body does
// not run on. The stopped flag lets the cancel be queued only once, and the weak handle keeps the
// counter from prolonging the token's life.
std::function<void(qint64)> SpeedTest::downloadCounter(const std::shared_ptr<CancelToken>& handle) {
    return [self = QPointer<SpeedTest>(this), handle = std::weak_ptr<CancelToken>(handle),
            stopped = false](qint64 length) mutable {
        if (stopped || !self || self->closed_)
            return;
        self->count(length);
        if (!self->deadlinePassed())
            return;
        stopped = true;
        // Later, not from inside the reply's own read: the cancel ends the transfer, and its worker would
        // go on from there.
        if (const std::shared_ptr<CancelToken> token = handle.lock())
            QMetaObject::invokeMethod(token.get(), &CancelToken::cancel, Qt::QueuedConnection);
    };
}

// The client reports a running total, while the meter wants what is new: totals of 100 and then
// 250 count as 100 and 150. The total starts at zero, so each upload needs a counter of its own.
std::function<void(qint64)> SpeedTest::uploadCounter() {
    return [self = QPointer<SpeedTest>(this), reported = qint64(0)](qint64 sentSoFar) mutable {
        const qint64 sent = sentSoFar - reported;
        reported = sentSoFar;
        if (self && !self->closed_)
            self->count(sent);
    };
}

void SpeedTest::count(qint64 bytes) {
    // When the meter gives no figure for these bytes, the speed shown stays as it is.
    if (const std::optional<double> live = run_->meter.add(bytes, services_.nowMs()))
        setCurrentSpeed(*live);
}

bool SpeedTest::deadlinePassed() const {
    // The deadline itself still belongs to the phase; it has passed one millisecond later.
    return services_.nowMs() > run_->deadline;
}

void SpeedTest::workerEnded() {
    if (--run_->workersLeft == 0)
        finishTransfers();
}

void SpeedTest::finishTransfers() {
    // The last worker may have been started by one of these timers, which is still delivering its signal.
    for (std::unique_ptr<QObject>& timer : run_->startTimers)
        timer.release()->deleteLater();
    const std::vector<std::shared_ptr<CancelToken>> handles = std::move(run_->handles);
    for (const std::shared_ptr<CancelToken>& handle : handles)
        handle->cancel();
    const double result = run_->meter.result(services_.nowMs());
    const Phase finished = run_->phase;
    if (finished == Phase::Download)
        results_.download = result;
    else
        results_.upload = result;
    emit resultsChanged();
    setCurrentSpeed(0);
    if (finished == Phase::Download) {
        // Puts a new run with its own meter and deadline in place of this one, so nothing of the
        // download is read after this call.
        startTransfers(Phase::Upload);
    } else {
        run_.reset();
        setPhase(Phase::Done);
    }
}

void SpeedTest::setPhase(Phase phase) {
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged();
}

void SpeedTest::setCurrentSpeed(double speed) {
    // Signals only a real change: the zero set at the end of the download makes the one at the
    // start of the upload silent.
    if (currentSpeed_ == speed)
        return;
    currentSpeed_ = speed;
    emit currentSpeedChanged();
}

} // namespace kestrow
