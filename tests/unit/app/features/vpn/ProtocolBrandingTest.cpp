// How protocols are presented: the names per protocol id with the default for unknown ids, the stealth
// badge, the stealth panel's modes, and the home screen's location pill that carries the protocol name.
#include "features/vpn/presentation/ProtocolBranding.h"

#include "HomeStates.h"
#include "features/vpn/presentation/HomeLocationPill.h"
#include "features/vpn/presentation/NembraStealthPanelContent.h"

#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

// Branding is tested both directly, by protocol id, and through the two home screen parts that use
// it. Those are built from homeState, which makes a connection state from a short name and, where
// given, a protocol id.
class ProtocolBrandingTest : public QObject {
    Q_OBJECT
private slots:
    // The id is matched exactly, including case: "Nembra" is not "nembra" and gets the default
    // label, as do unknown and empty ids. No input is left without a name.
    void labelsEachProtocol_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("label");
        QTest::newRow("nembra") << "nembra"
                                << "Nembra Protocol";
        QTest::newRow("vless_reality") << "vless_reality"
                                       << "Solvane Protocol";
        QTest::newRow("unknown id") << "wireguard"
                                    << "Solvane Protocol";
        QTest::newRow("case differs") << "Nembra"
                                      << "Solvane Protocol";
        QTest::newRow("empty") << ""
                               << "Solvane Protocol";
    }
    void labelsEachProtocol() {
        QFETCH(QString, protocol);
        QFETCH(QString, label);
        QCOMPARE(ProtocolBranding::label(protocol), label);
    }

    void stealthBadgeIsTheLabelsFirstWordInPurple() {
        QCOMPARE(ProtocolBranding::nembraBadgeText(), "Nembra");
        QCOMPARE(ProtocolBranding::nembraBadgeColor(), QColor::fromRgba(0xFF8B5CF6));
    }

    // The panel needs the nembra protocol and a state of the Connected kind; active additionally
    // needs the grant to be up. That leaves three outcomes: hidden, shown but inactive, and shown
    // active.
    void stealthPanelFollowsTheConnection_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("active");
        QTest::newRow("nembra up") << "connected"
                                   << "nembra" << true << true;
        // "connected-connecting" is of the Connected kind although its grant is not up, which is
        // why the panel appears here but not for plain "connecting".
        QTest::newRow("nembra grant not up yet") << "connected-connecting"
                                                 << "nembra" << true << false;
        QTest::newRow("vless_reality up") << "connected"
                                          << "vless_reality" << false << false;
        QTest::newRow("other protocol") << "connected"
                                        << "wireguard" << false << false;
        QTest::newRow("connecting") << "connecting"
                                    << "nembra" << false << false;
        QTest::newRow("idle") << "idle"
                              << "nembra" << false << false;
    }
    void stealthPanelFollowsTheConnection() {
        QFETCH(QString, state);
        QFETCH(QString, protocol);
        QFETCH(bool, shown);
        QFETCH(bool, active);
        const auto panel = NembraStealthPanelContent::forState(homeState(state, protocol));
        QCOMPARE(panel.has_value(), shown);
        // Rows without a panel carry false in the active column just to fill it; the value is not
        // compared for them.
        if (panel)
            QCOMPARE(panel->active, active);
    }

    // Both modes are built from the same protocol, so each difference below comes from the grant
    // being up or not. The title and the chips are the parts that stay the same.
    void stealthPanelModesShowTheirTexts() {
        const auto active = NembraStealthPanelContent::forState(homeState("connected", "nembra"));
        const auto engaging =
            NembraStealthPanelContent::forState(homeState("connected-connecting", "nembra"));
        // Stops the test if either panel is missing; the lines below dereference both without
        // another check.
        QVERIFY(active && engaging);
        const QStringList chips{"AES-256-GCM", "OBFUSCATED", "NO-LOGS"};

        QVERIFY(active->filledShield);
        QCOMPARE(active->title, "NEMBRA");
        QCOMPARE(active->tag, "STEALTH ACTIVE");
        QCOMPARE(active->subtitle, "Military-grade encryption · undetectable");
        // The two scan values change with the mode: width 0.5 and speed 0.5 when active, 0.35 and
        // 1.0 while engaging.
        QCOMPARE(active->scanHighlightWidth, 0.5);
        QCOMPARE(active->scanSpeed, 0.5);
        QCOMPARE(active->chips, chips);

        QVERIFY(!engaging->filledShield);
        QCOMPARE(engaging->title, "NEMBRA");
        QCOMPARE(engaging->tag, "ENGAGING");
        QCOMPARE(engaging->subtitle, "Establishing stealth tunnel…");
        QCOMPARE(engaging->scanHighlightWidth, 0.35);
        QCOMPARE(engaging->scanSpeed, 1.0);
        QCOMPARE(engaging->chips, chips);
    }

    // The location and the badge appear together or not at all; in every other state the text
    // falls back to the prompt. Visibility is separate from that and depends on the connection
    // state.
    void locationPillNamesTheProtocol_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("badge");
        QTest::newRow("vless_reality") << "connected"
                                       << "vless_reality" << true << "Germany, Frankfurt"
                                       << "Solvane Protocol";
        QTest::newRow("nembra") << "connected"
                                << "nembra" << true << "Germany, Frankfurt"
                                << "Nembra Protocol";
        // The pill waits for the grant: it stays visible but names neither place nor protocol,
        // even though the stealth panel already shows for this same state.
        QTest::newRow("grant not up yet") << "connected-connecting"
                                          << "nembra" << true << "Choose Location"
                                          << "";
        QTest::newRow("idle") << "idle"
                              << "" << true << "Choose Location"
                              << "";
        QTest::newRow("failed") << "failed"
                                << "" << true << "Choose Location"
                                << "";
        // While connecting or disconnecting the pill is hidden, yet its text still holds the
        // prompt, so the text must not be used to judge visibility.
        QTest::newRow("connecting") << "connecting"
                                    << "" << false << "Choose Location"
                                    << "";
        QTest::newRow("disconnecting") << "disconnecting"
                                       << "" << false << "Choose Location"
                                       << "";
    }
    void locationPillNamesTheProtocol() {
        QFETCH(QString, state);
        QFETCH(QString, protocol);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        QFETCH(QString, badge);
        const HomeLocationPill pill(homeState(state, protocol));
        QCOMPARE(pill.visible(), visible);
        QCOMPARE(pill.text(), text);
        QCOMPARE(pill.protocolBadge(), badge);
        // No column is needed for connected: it has to be true in just those rows that expect a
        // badge.
        QCOMPARE(pill.connected(), !badge.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProtocolBrandingTest)
#include "ProtocolBrandingTest.moc"
