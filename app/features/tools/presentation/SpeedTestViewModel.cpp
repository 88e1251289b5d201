/*
 * Turns the state of a running speed test into what a screen can bind to and drives the gauge's
 * animation. Signals from the test arrive as phase, result and speed changes; the displayed speed
 * moves only when frame() is called. Each frame eases the needle, moves the particles and then
 * decides whether more frames are needed. That decision is also made again whenever the phase or
 * the measured speed changes and on closing, so the animation can stop and resume by itself.
 */
#include "features/tools/presentation/SpeedTestViewModel.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

// Particles go round once in about four seconds at rest and four times as fast at 400 Mbps and above.
constexpr double kParticleStep = 0.004;
constexpr double kParticleTopSpeed = 400;

} // namespace

SpeedTestViewModel::SpeedTestViewModel(SpeedTest::Services services, Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , test_(std::make_unique<SpeedTest>(std::move(services)))
    , navigator_(std::move(navigator)) {
    // Runs on for the life of the object; the gauge only uses differences between its readings.
    clock_.start();
    connect(test_.get(), &SpeedTest::phaseChanged, this, &SpeedTestViewModel::onPhaseChanged);
    connect(test_.get(), &SpeedTest::resultsChanged, this, &SpeedTestViewModel::resultsChanged);
    connect(test_.get(), &SpeedTest::currentSpeedChanged, this, &SpeedTestViewModel::updateNeedsFrames);
}

SpeedTestViewModel::~SpeedTestViewModel() = default;

QString SpeedTestViewModel::phase() const {
    switch (test_->phase()) {
    case SpeedTest::Phase::Idle:
        return QStringLiteral("idle");
    case SpeedTest::Phase::Ping:
        return QStringLiteral("ping");
    case SpeedTest::Phase::Download:
        return QStringLiteral("download");
    case SpeedTest::Phase::Upload:
        return QStringLiteral("upload");
    case SpeedTest::Phase::Done:
        return QStringLiteral("done");
    }
    return {};
}

bool SpeedTestViewModel::transferring() const {
    return test_->phase() == SpeedTest::Phase::Download || test_->phase() == SpeedTest::Phase::Upload;
}

double SpeedTestViewModel::graphTop() const {
    const QList<double>& samples = motion_.samples();
    const double largest = samples.isEmpty() ? 0 : *std::max_element(samples.begin(), samples.end());
    // An empty history, or one that stays below 1 Mbps, still gets a top of 1.
    return std::max(largest, 1.0);
}

QString SpeedTestViewModel::pingText() const {
    const std::optional<int> ping = test_->results().ping;
    return ping ? QString::number(*ping) : QStringLiteral("—");
}

QString SpeedTestViewModel::jitterText() const {
    const std::optional<int> jitter = test_->results().jitter;
    return jitter ? QString::number(*jitter) : QStringLiteral("—");
}

QString SpeedTestViewModel::lossText() const {
    const std::optional<double> loss = test_->results().packetLoss;
    // Half a percent rounds up: 62.5 reads 63.
    return loss ? QString::number(std::lround(*loss)) : QStringLiteral("—");
}

bool SpeedTestViewModel::needsFrames() const {
    return needsFrames_;
}

void SpeedTestViewModel::start() {
    if (isClosed())
        return;
    const SpeedTest::Phase before = test_->phase();
    test_->start();
    // The test ignores a start while it runs, so an unchanged phase means nothing began and the
    // gauge must keep its needle and history.
    if (test_->phase() == before)
        return;
    motion_.reset();
    particlePhase_ = 0;
    emit gaugeChanged();
    emit samplesChanged();
}

void SpeedTestViewModel::frame() {
    const double current = test_->currentSpeed();
    const GaugeMotion::Step step = motion_.frame(current, clock_.elapsed(), transferring());
    const bool running = test_->phase() != SpeedTest::Phase::Idle && test_->phase() != SpeedTest::Phase::Done;
    if (running) {
        // At 200 Mbps the pace is 1 + 3 × 0.5 = 2.5, a step of 0.01, so one round takes 100 frames
        // instead of 250.
        const double pace = 1 + 3 * std::clamp(motion_.shown(), 0.0, kParticleTopSpeed) / kParticleTopSpeed;
        const double direction = test_->phase() == SpeedTest::Phase::Upload ? 1 : -1;
        // Adding 1 before the remainder keeps the backward direction from going negative: 0.002 -
        // 0.004 + 1 gives 0.998.
        particlePhase_ = std::fmod(particlePhase_ + direction * kParticleStep * pace + 1, 1);
    }
    // The particles move on every frame of a running test, even when the needle rests.
    if (step.moved || running)
        emit gaugeChanged();
    if (step.sampled)
        emit samplesChanged();
    // This frame may have brought the needle to its target, which no signal of the test would
    // tell.
    updateNeedsFrames();
}

void SpeedTestViewModel::back() {
    navigator_.back(QStringLiteral("/home"));
}

// The frame decision comes last because it reads isClosed(); a needle still easing then asks for
// no more frames.
void SpeedTestViewModel::close() {
    PageViewModel::close();
    test_->close();
    updateNeedsFrames();
}

void SpeedTestViewModel::onPhaseChanged() {
    // Each transfer phase draws its own graph, emptied before the phase is announced. The needle
    // is not reset and eases on from where it stands, and the upload's graph stays after the test
    // is done.
    if (transferring()) {
        motion_.clearSamples();
        emit samplesChanged();
    }
    emit phaseChanged();
    updateNeedsFrames();
}

void SpeedTestViewModel::updateNeedsFrames() {
    const SpeedTest::Phase phase = test_->phase();
    const bool running = phase != SpeedTest::Phase::Idle && phase != SpeedTest::Phase::Done;
    // After a test the needle may still have to fall to the current speed, so frames go on until
    // the two are exactly equal.
    const bool needed = !isClosed() && (running || !motion_.settledAt(test_->currentSpeed()));
    if (needed == needsFrames_)
        return;
    needsFrames_ = needed;
    emit needsFramesChanged();
}

} // namespace kestrow
