// The home screen in the root view, offscreen, with its real view model fed the connection states a
// connection controller would send: the wide and narrow arrangements with the drawer of the narrow one,
// the dial, the location pill and the quick-access tiles driven with real clicks and keys, the protocol
// shown while connected, and nothing left moving while the window is hidden. Every scenario fails on a
// QML warning; the screenshots of each state go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "RootViewHarness.h"
#include "core/di/ServiceRegistry.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/LocaleCubit.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/presentation/HomeViewModel.h"
#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"
#include "features/vpn/presentation/painters/MotionClock.h"
#include "features/vpn/presentation/painters/MotionDriver.h"
#include "features/vpn/presentation/painters/MotionTime.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
// The test's clock stands still, so the connection timer always reads the same.
const QDateTime kNow(QDate(2026, 3, 14), QTime(18, 30), Qt::UTC);
const QSize kWide(1280, 800);
const QSize kNarrow(420, 860);
// The main window's minimum size.
const QSize kSmallest(720, 560);

// A connection an hour and two minutes old that has moved some data: the same figures over either
// protocol, from a Frankfurt server or, for the stealth protocol, an Amsterdam one.
ConnectionState connectedOver(const QString& protocol) {
    const bool stealth = protocol == QStringLiteral("nembra");
    const VpnNode node({.id = stealth ? "nl-ams-2" : "de-fra-1",
                        .name = stealth ? "Amsterdam 2" : "Frankfurt 1",
                        .country = stealth ? "NL" : "DE",
                        .countryName = stealth ? "Netherlands" : "Germany",
                        .city = stealth ? "Amsterdam" : "Frankfurt",
                        .protocol = protocol,
                        .hostname = stealth ? "nl-ams-2.nodes.example.net" : "de-fra-1.nodes.example.net"});
    const ActiveConnection connection{.id = "c-" + node.id(),
                                      .node = node,
                                      .protocol = protocol,
                                      .status = "connected",
                                      .startedAt = kNow.addSecs(-(60 + 2) * 60)};
    const ConnectionStats stats{
        .upload = 3'250'586, .download = 13'002'342, .latency = 38, .uptime = std::chrono::minutes(62)};
    return ConnectionState::connected(connection, stats);
}

// The states the tests feed the screen, by the names their rows and screenshots use.
ConnectionState stateNamed(const QString& name) {
    if (name == "connecting")
        return ConnectionState::connecting();
    if (name == "failed")
        return ConnectionState::failed("Connection timed out.");
    if (name == "connected-solvane")
        return connectedOver("vless_reality");
    if (name == "connected-nembra")
        return connectedOver("nembra");
    return ConnectionState::idle();
}

QUrl standIn() {
    return QUrl(QStringLiteral("qrc:/home-test/StandInPage.qml"));
}

// The nearest object with a name, for telling where something that moves sits.
QString placeOf(const QObject* object) {
    for (const QObject* at = object; at; at = at->parent()) {
        if (!at->objectName().isEmpty())
            return at->objectName();
    }
    return QStringLiteral("?");
}

QString kindOf(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(QRegularExpression(R"(^kestrow::|^QQuick|_QML(TYPE)?_\d+$)"));
    return name;
}

} // namespace

class HomeScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        repository_->restoredUser = testUser(kEmail);
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            // The sidebar shows the signed-in account.
            .signedInEmail = kEmail,
        });
        // Ad blocking is on and has blocked something, so the badge is part of every picture.
        FeatureFlags::apply(nlohmann::ordered_json{{"adBlocking", true}});
        QVERIFY(root_->preferences().setInt(AdBlockStats::kPreferenceKey, 1284));
        AdBlockStats::reset(&root_->preferences());
    }

    void cleanupTestCase() {
        root_.reset();
        AdBlockStats::reset();
        FeatureFlags::apply(nlohmann::ordered_json::object());
    }

    void init() {
        RootViewHarness::failOnWarnings();
        requests_.clear();
        // A failure an earlier case fed would still be in the bar, which outlives the view.
        MessageBar::instance().hide();
        QVERIFY(root_->openView());
    }

    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void theArrangementFollowsTheWindowWidth_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("widened to 900") << 899 << 900;
        QTest::newRow("narrowed to 899") << 900 << 899;
    }
    void theArrangementFollowsTheWindowWidth() {
        QFETCH(int, before);
        QFETCH(int, after);
        open("idle", QSize(before, 800));
        for (const int width : {before, after}) {
            root_->view().resize(width, 800);
            const bool wide = width >= 900;
            QTRY_COMPARE(root_->shown("homeWide"), wide);
            QCOMPARE(root_->shown("homeNarrow"), !wide);
            // The sidebar (whose account row opens the drawer) takes the menu button's place when wide.
            QCOMPARE(root_->shown("homeMenu"), !wide);
            QCOMPARE(root_->shown("sidebar"), wide);
        }
    }

    void theMenuButtonOpensTheDrawer() {
        open("idle", QSize(899, 800));
        QVERIFY(!root_->find("profileDrawer")->property("visible").toBool());
        QVERIFY(root_->click("homeMenu"));
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
        QTRY_COMPARE(root_->item("drawerEmail")->property("text").toString(), kEmail);
    }

    void theDialConnectsOrDisconnects_data() {
        QTest::addColumn<QString>("state");
        // 0 for a mouse click, otherwise the key pressed on the focused dial.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("idle, click") << "idle" << 0 << QStringList{"connect"};
        QTest::newRow("idle, Enter") << "idle" << int(Qt::Key_Enter) << QStringList{"connect"};
        QTest::newRow("failed, click") << "failed" << 0 << QStringList{"connect"};
        QTest::newRow("failed, Return") << "failed" << int(Qt::Key_Return) << QStringList{"connect"};
        QTest::newRow("connected, click") << "connected-solvane" << 0 << QStringList{"disconnect"};
        QTest::newRow("connected, Enter")
            << "connected-nembra" << int(Qt::Key_Enter) << QStringList{"disconnect"};
        QTest::newRow("connecting, click") << "connecting" << 0 << QStringList{};
        QTest::newRow("connecting, Enter") << "connecting" << int(Qt::Key_Enter) << QStringList{};
    }
    void theDialConnectsOrDisconnects() {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(QStringList, sent);
        open(state);
        if (key == 0) {
            QVERIFY(root_->click("homeDial"));
        } else {
            root_->item("homeDial")->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(root_->item("homeDial")->hasActiveFocus());
            QTest::keyClick(&root_->view(), Qt::Key(key));
        }
        QCOMPARE(requests_, sent);
    }

    void theLocationsOpenFromThePillAndTheTile_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("control");
        QTest::newRow("pill, idle") << "idle"
                                    << "homeLocationPill";
        QTest::newRow("pill, connected") << "connected-nembra"
                                         << "homeLocationPill";
        // The tile stays while the pill is hidden.
        QTest::newRow("tile, connecting") << "connecting"
                                          << "homeQuickLocations";
    }
    void theLocationsOpenFromThePillAndTheTile() {
        QFETCH(QString, state);
        QFETCH(QString, control);
        open(state);
        QVERIFY(root_->click(control));
        QTRY_COMPARE(root_->router().location(), QString("/locations"));
        QCOMPARE(root_->router().depth(), 2);
        QVERIFY(requests_.isEmpty());
    }

    void thePillAndThePanelShowTheConnection_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<QString>("location");
        // Empty when no badge is shown.
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("panel");
        QTest::newRow("idle") << "idle" << true << "Choose Location"
                              << "" << false;
        QTest::newRow("connecting") << "connecting" << false << ""
                                    << "" << false;
        QTest::newRow("solvane") << "connected-solvane" << true << "Germany, Frankfurt"
                                 << "Solvane Protocol" << false;
        QTest::newRow("nembra") << "connected-nembra" << true << "Netherlands, Amsterdam"
                                << "Nembra Protocol" << true;
        QTest::newRow("failed") << "failed" << true << "Choose Location"
                                << "" << false;
    }
    void thePillAndThePanelShowTheConnection() {
        QFETCH(QString, state);
        QFETCH(bool, pill);
        QFETCH(QString, location);
        QFETCH(QString, badge);
        QFETCH(bool, panel);
        // Every state is reached from the stealth connection, so the panel has to close as well as open.
        open("connected-nembra");
        feed(state);
        QVERIFY(settle());
        QCOMPARE(root_->shown("homeLocationPill"), pill);
        if (pill)
            QCOMPARE(root_->item("homeLocationText")->property("text").toString(), location);
        QCOMPARE(root_->shown("homeProtocolBadge"), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(root_->item("homeProtocolBadge")->property("text").toString(), badge);
        QCOMPARE(root_->shown("stealthPanel"), panel);
        QCOMPARE(root_->item("stealthPanel")->height() > 0, panel);
    }

    void nothingMovesWhileTheWindowIsHidden() {
        open("connected-nembra");
        // The painters, the stealth panel's loop, the window's motion clock that drives them and, where
        // the Lottie player is installed, the brand animation's frames.
        QStringList moving{"DialGauge running",       "DialGauge frames",
                           "NeonNetwork running",     "NeonNetwork frames",
                           "StatisticsWave running",  "StatisticsWave frames",
                           "stealthPanel MotionTime", "motion clock"};
        if (root_->find("kestrowAnimation"))
            moving << "kestrowAnimation timer";
        for (const QString& part : moving)
            QTRY_VERIFY2(movingParts().contains(part), qPrintable(movingParts().join(", ")));

        root_->view().hide();
        QTRY_VERIFY2(movingParts().isEmpty(), qPrintable(movingParts().join(", ")));

        root_->view().show();
        QVERIFY(QTest::qWaitForWindowExposed(&root_->view()));
        for (const QString& part : moving)
            QTRY_VERIFY2(movingParts().contains(part), qPrintable(movingParts().join(", ")));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("look");
        for (const char* state : {"idle", "connecting", "connected-solvane", "connected-nembra", "failed"}) {
            for (const auto& [size, arrangement] :
                 {std::pair{kWide, "wide"}, std::pair{kNarrow, "narrow"}, std::pair{kSmallest, "smallest"}}) {
                QStringList looks{"dark"};
                if (QByteArray(state) == "idle" || QByteArray(state) == "connected-nembra")
                    looks << "light";
                if (QByteArray(state).startsWith("connected") && size == kWide)
                    looks << RootViewHarness::screenLooks().mid(2);
                // The smallest window with the largest text is where the home screen is tightest.
                if (size == kSmallest)
                    looks = {"large-text"};
                for (const QString& look : looks)
                    QTest::addRow("home-%s-%s-%s", state, arrangement, qPrintable(look))
                        << state << size << look;
            }
        }
    }
    void screenshots() {
        QFETCH(QString, state);
        QFETCH(QSize, window);
        QFETCH(QString, look);
        RootViewHarness::applyLook(look);
        open(state, window);
        // The avatar replaces the logo once the session check has answered.
        QTRY_VERIFY(root_->shown("homeAvatar"));
        // Only a failed connect has something to tell, and it is in the picture once the bar is all in.
        if (state == "failed")
            QTRY_COMPARE(root_->item("messageBar")->opacity(), 1.0);
        else
            QVERIFY(!root_->shown("messageBar"));
        if (window == kWide) {
            QTRY_COMPARE(root_->item("sidebarEmail")->property("text").toString(), kEmail);
            // The dial's column stands at the start of the reading direction.
            const bool dialFirst = root_->centre("homeDial").x() < root_->centre("homeQuickLocations").x();
            QCOMPARE(dialFirst, look != "arabic");
        }
        QVERIFY(root_->save(QTest::currentDataTag()));
    }

private:
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append({"/home", QUrl("qrc:/qt/qml/Kestrow/Vpn/presentation/HomePage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          auto* model =
                              new HomeViewModel({.session = serviceRegistry().get<Session>(),
                                                 .connect = [this] { requests_ << "connect"; },
                                                 .disconnect = [this] { requests_ << "disconnect"; },
                                                 .clock = [] { return kNow; }},
                                                root_->preferences(), RootViewHarness::navigator());
                          model_ = model;
                          return model;
                      }});
        for (const char* path : {"/", "/login", "/locations", "/support", "/settings", "/settings/devices",
                                 "/settings/sessions"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    // The home screen in the given state, every change of state finished moving.
    void open(const QString& state, QSize window = kWide) {
        QVERIFY(root_->show(window));
        QVERIFY(root_->go("/home"));
        feed(state);
        QVERIFY(settle());
    }

    void feed(const QString& state) {
        QVERIFY(model_);
        model_->showConnection(stateNamed(state));
    }

    bool settle() {
        return QTest::qWaitFor(
            [this] {
                QQuickItem* section = root_->item("homeDialSection");
                return section && section->property("settled").toBool();
            },
            5000);
    }

    // What moves on the page now: the painted items asked to run or with their frame timer going, the
    // running QML animations and timers, and the brand animation while it plays.
    QStringList movingParts() {
        QStringList moving;
        QList<QObject*> pending{root_->currentPage()};
        QSet<QObject*> seen;
        while (!pending.isEmpty()) {
            QObject* object = pending.takeFirst();
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            if (qobject_cast<AnimatedPaintedItem*>(object)) {
                if (object->property("running").toBool())
                    moving << kindOf(object) + " running";
                if (object->findChild<MotionDriver*>()->isMoving())
                    moving << kindOf(object) + " frames";
                continue;
            }
            if (qobject_cast<MotionTime*>(object) && object->findChild<MotionDriver*>()->isMoving())
                moving << placeOf(object) + " MotionTime";
            if (object->inherits("QQuickAbstractAnimation") || object->inherits("QQmlTimer")) {
                if (object->property("running").toBool())
                    moving << placeOf(object) + " " + kindOf(object);
            } else if (auto* timer = qobject_cast<QTimer*>(object); timer && timer->isActive()) {
                moving << placeOf(timer) + " timer";
            }
            if (auto* visual = qobject_cast<QQuickItem*>(object))
                pending << QList<QObject*>(visual->childItems().cbegin(), visual->childItems().cend());
            pending << object->children();
        }
        if (MotionClock::of(&root_->view())->isTicking())
            moving << "motion clock";
        moving.sort();
        return moving;
    }

    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
    QPointer<HomeViewModel> model_;
    QStringList requests_;
};

QTEST_MAIN(HomeScreenViewTest)
#include "HomeScreenViewTest.moc"
