// The home screen's dial over every connection state: the status label from the catalogue, the colour,
// the hint along the rim, the gauge's target, and which taps connect, disconnect or are ignored.
#include "features/vpn/presentation/HomeDial.h"

#include "HomeStates.h"
#include "core/i18n/AppL10nLoader.h"
#include "l10n/gen/AppL10n.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// A HomeDial is built from one connection state and one text catalogue, and the tests read its
// answers back. States come from homeState by short name, so the tables can list them as strings.
// The first table covers what the user reads and what a tap does, the second the gauge at rest,
// with and without reduced motion. The tap action is registered so that it can be a column.
Q_DECLARE_METATYPE(HomeDial::TapAction)

namespace {

// The language is fixed here, so the expected texts do not depend on the locale of the machine
// that runs the test.
const AppL10n& english() {
    return lookupAppL10n(QLocale(QLocale::English));
}

} // namespace

class HomeDialTest : public QObject {
    Q_OBJECT
private slots:
    void readsEachState_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<HomeDial::TapAction>("tap");
        const QColor green = QColor::fromRgba(0xFF00FF87);
        const QColor amber = QColor::fromRgba(0xFFFFB800);
        const QColor red = QColor::fromRgba(0xFFFF2D55);
        const QString exposedNotice = "Your real IP is visible";
        using Tap = HomeDial::TapAction;
        QTest::newRow("idle") << "idle"
                              << "EXPOSED" << red << "TAP TO CONNECT" << exposedNotice << Tap::Connect;
        // A failure shows no text of its own on the dial; a tap simply tries again.
        QTest::newRow("failed looks idle")
            << "failed"
            << "EXPOSED" << red << "TAP TO CONNECT" << exposedNotice << Tap::Connect;
        // Preparing still accepts a tap as a connect, unlike connecting, where taps are ignored.
        QTest::newRow("preparing looks idle")
            << "preparing"
            << "EXPOSED" << red << "TAP TO CONNECT" << exposedNotice << Tap::Connect;
        QTest::newRow("connecting ignores taps")
            << "connecting"
            << "CONNECTING…" << amber << "CONNECTING…" << exposedNotice << Tap::None;
        // The state is of the connected kind, but its connection is not up yet, so the whole row
        // equals the one for connecting. Showing "PROTECTED" here would be too early.
        QTest::newRow("grant not up yet ignores taps")
            << "connected-connecting"
            << "CONNECTING…" << amber << "CONNECTING…" << exposedNotice << Tap::None;
        // The hint already reads as it does for idle while taps are still ignored, so whether a
        // tap counts has to be taken from tapAction, not from the hint.
        QTest::newRow("disconnecting ignores taps")
            << "disconnecting"
            << "DISCONNECTING…" << amber << "TAP TO CONNECT" << exposedNotice << Tap::None;
        // With the tunnel up, both the hint and the notice are empty, and this is the only row
        // whose tap disconnects.
        QTest::newRow("connected") << "connected"
                                   << "PROTECTED" << green << ""
                                   << "" << Tap::Disconnect;
    }
    void readsEachState() {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        QFETCH(QString, hint);
        QFETCH(QString, notice);
        QFETCH(HomeDial::TapAction, tap);
        const HomeDial dial(homeState(state), english());
        QCOMPARE(dial.statusLabel(), label);
        QCOMPARE(dial.color(), color);
        QCOMPARE(dial.hint(), hint);
        QCOMPARE(dial.exposedNotice(), notice);
        QCOMPARE(dial.tapAction(), tap);
        // busy needs no column of its own: it must be true exactly when a tap is ignored.
        QCOMPARE(dial.busy(), tap == HomeDial::TapAction::None);
    }

    // The catalogue is handed to each dial, so German and English dials can exist side by side in
    // one process.
    void labelsComeFromTheCurrentCatalogue() {
        const AppL10n& german = lookupAppL10n(QLocale(QLocale::German));
        QCOMPARE(HomeDial(homeState("connected"), german).statusLabel(), "GESCHÜTZT");
        QCOMPARE(HomeDial(homeState("idle"), german).statusLabel(), "UNGESCHÜTZT");
        QCOMPARE(HomeDial(homeState("idle"), german).hint(), "ZUM VERBINDEN TIPPEN");
    }

    void gaugeSettlesByState_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("reducedMotionFill");
        QTest::addColumn<double>("opacity");
        QTest::newRow("connected") << "connected" << 1.0 << 1.0 << 1.0;
        // On the way between states the gauge aims for 0.45, but with reduced motion it stays
        // empty. The brand's opacity is the same either way.
        QTest::newRow("connecting") << "connecting" << 0.45 << 0.0 << 0.85;
        QTest::newRow("disconnecting") << "disconnecting" << 0.45 << 0.0 << 0.85;
        // A failure leaves the gauge as empty and the brand as dim as idle does.
        QTest::newRow("failed") << "failed" << 0.0 << 0.0 << 0.6;
        QTest::newRow("idle") << "idle" << 0.0 << 0.0 << 0.6;
    }
    void gaugeSettlesByState() {
        QFETCH(QString, state);
        QFETCH(double, fill);
        QFETCH(double, reducedMotionFill);
        QFETCH(double, opacity);
        const HomeDial dial(homeState(state), english());
        // QCOMPARE allows doubles a small relative tolerance, but where 0.0 is expected only an
        // exact zero passes.
        QCOMPARE(dial.gaugeFill(false), fill);
        QCOMPARE(dial.gaugeFill(true), reducedMotionFill);
        QCOMPARE(dial.brandOpacity(), opacity);
    }
};

QTEST_GUILESS_MAIN(HomeDialTest)
#include "HomeDialTest.moc"
