// The speed test's screen: the phase, the gauge's eased speed and position, the live graph's samples,
// the figures as they read, and the start of a test. The screen asks for a frame while frames change
// anything (a test runs, or the needle is still easing) and only while it is visible; leaving the page
// cancels a running test at once.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/tools/application/SpeedTest.h"
#include "features/tools/domain/SpeedGauge.h"

#include <QElapsedTimer>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class SpeedTestViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// "idle", "ping", "download", "upload" or "done".
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    /// A transfer phase runs: the graph records and the spinner stops.
    Q_PROPERTY(bool transferring READ transferring NOTIFY phaseChanged)
    /// The eased speed in Mbps, its text and its place on the dial (0 to 1).
    Q_PROPERTY(double shownSpeed READ shownSpeed NOTIFY gaugeChanged)
    Q_PROPERTY(QString shownSpeedText READ shownSpeedText NOTIFY gaugeChanged)
    Q_PROPERTY(double position READ position NOTIFY gaugeChanged)
    /// The decorative particles' place on their way round (0 to 1).
    Q_PROPERTY(double particlePhase READ particlePhase NOTIFY gaugeChanged)
    /// The graph's history of the shown speed, oldest first, and the value its top stands for.
    Q_PROPERTY(QList<double> samples READ samples NOTIFY samplesChanged)
    Q_PROPERTY(double graphTop READ graphTop NOTIFY samplesChanged)
    /// Figures as shown: "—" until known.
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY resultsChanged)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY resultsChanged)
    Q_PROPERTY(QString pingText READ pingText NOTIFY resultsChanged)
    Q_PROPERTY(QString jitterText READ jitterText NOTIFY resultsChanged)
    Q_PROPERTY(QString lossText READ lossText NOTIFY resultsChanged)
    /// The latency figures are in: the footer shows them instead of the invitation to test.
    Q_PROPERTY(bool latencyKnown READ latencyKnown NOTIFY resultsChanged)
    /// Frames would change something.
    Q_PROPERTY(bool needsFrames READ needsFrames NOTIFY needsFramesChanged)

public:
    SpeedTestViewModel(SpeedTest::Services services, Navigator navigator, QObject* parent = nullptr);
    ~SpeedTestViewModel() override;

    QString phase() const;
    bool transferring() const;
    double shownSpeed() const { return motion_.shown(); }
    QString shownSpeedText() const { return speedgauge::speedText(motion_.shown()); }
    double position() const { return speedgauge::position(motion_.shown()); }
    double particlePhase() const { return particlePhase_; }
    QList<double> samples() const { return motion_.samples(); }
    double graphTop() const;
    QString downloadText() const { return speedgauge::speedText(test_->results().download); }
    QString uploadText() const { return speedgauge::speedText(test_->results().upload); }
    QString pingText() const;
    QString jitterText() const;
    QString lossText() const;
    bool latencyKnown() const { return test_->results().packetLoss.has_value(); }
    bool needsFrames() const;

    // From idle or done; nothing while a test runs.
    Q_INVOKABLE void start();
    // One frame of the gauge.
    Q_INVOKABLE void frame();
    Q_INVOKABLE void back();

    void close() override;

    const SpeedTest& test() const { return *test_; }

signals:
    void phaseChanged();
    void gaugeChanged();
    void samplesChanged();
    void resultsChanged();
    void needsFramesChanged();

private:
    void onPhaseChanged();
    void updateNeedsFrames();

    std::unique_ptr<SpeedTest> test_;
    Navigator navigator_;
    GaugeMotion motion_;
    QElapsedTimer clock_;
    double particlePhase_ = 0;
    bool needsFrames_ = false;
};

} // namespace kestrow
