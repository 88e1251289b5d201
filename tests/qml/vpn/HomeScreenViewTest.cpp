// The home screen in the root view, offscreen, with its real view model fed the connection states a
// connection controller would send: the wide and narrow arrangements with the drawer of the narrow one,
// the dial, the location pill and the quick-access tiles driven with real clicks and keys, the protocol
// shown while connected, and nothing left moving while the window is hidden. Every scenario fails on a
// QML warning; the screenshots of each state go to test-artifacts/.
#include "Await.h"
#include "FakeAuthRepository.h"
#include "core/automation/ItemFinder.h"
#include "core/di/ServiceRegistry.h"
#include "core/features/AdBlockStats.h"
#include "core/features/FeatureFlags.h"
#include "core/i18n/LocaleCubit.h"
#include "core/router/AppRouter.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/application/AuthBloc.h"
#include "features/vpn/presentation/HomeViewModel.h"
#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <nlohmann/json.hpp>

Q_IMPORT_QML_PLUGIN(Kestrow_AppPlugin)

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
// The test's clock stands still, so the connection timer always reads the same.
const QDateTime kNow(QDate(2026, 3, 14), QTime(18, 30), Qt::UTC);
const QSize kWide(1280, 800);
const QSize kNarrow(420, 860);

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
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        // Ad blocking is on and has blocked something, so the badge is part of every picture.
        FeatureFlags::apply(nlohmann::ordered_json{{"adBlocking", true}});
        QVERIFY(preferences_->setInt(AdBlockStats::kPreferenceKey, 1284));
        AdBlockStats::reset(preferences_.get());
        repository_->restoredUser = testUser(kEmail);

        ServiceRegistry& registry = serviceRegistry();
        registry.reset();
        registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
        registry.registerSingleton<AuthRepository>(repository_);
        registry.registerFactory<AuthBloc>(
            [&registry] { return std::make_shared<AuthBloc>(registry.get<AuthRepository>()); });
        registry.registerSingleton<ThemeCubit>(std::make_shared<ThemeCubit>(*preferences_));
        registry.registerSingleton<LocaleCubit>(
            std::make_shared<LocaleCubit>(*preferences_, QStringList{"en-US"}));
        registry.registerSingleton<AppTheme>(
            std::make_shared<AppTheme>(*registry.get<ThemeCubit>(), true, false));
        registry.registerSingleton<AppRouter>(
            std::make_shared<AppRouter>([]() -> QCoro::Task<bool> { co_return true; }, routes()));
        // The sidebar shows the signed-in account.
        await(registry.get<SecureStorage>()->saveUserSession(kEmail));
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath("qrc:/qt/qml");
        connect(engine_.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings_ << error.toString();
        });
    }

    void cleanupTestCase() {
        view_.reset();
        engine_.reset();
        serviceRegistry().reset();
        AdBlockStats::reset();
        FeatureFlags::apply(nlohmann::ordered_json::object());
    }

    void init() {
        // QML's own warnings, printed with a QML location, and the application's, which carry their
        // component in brackets.
        QTest::failOnWarning(QRegularExpression(R"(qrc:|^\[\w+\])"));
        requests_.clear();
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        view_->setSource(QUrl("qrc:/qt/qml/Kestrow/App/qml/HarbexApp.qml"));
        QCOMPARE(view_->status(), QQuickView::Ready);
    }

    void cleanup() {
        QVERIFY2(qmlWarnings_.isEmpty(), qPrintable(qmlWarnings_.join('\n')));
        view_.reset();
        serviceRegistry().get<LocaleCubit>()->choose(QString());
        serviceRegistry().get<ThemeCubit>()->setTheme(ThemeCubit::Mode::System);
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
            view_->resize(width, 800);
            const bool wide = width >= 900;
            QTRY_COMPARE(shown("homeWide"), wide);
            QCOMPARE(shown("homeNarrow"), !wide);
            QCOMPARE(shown("homeMenu"), !wide);
            // The sidebar takes the drawer's place in the wide arrangement.
            QCOMPARE(finder().find("profileDrawer") != nullptr, !wide);
            QCOMPARE(shown("sidebar"), wide);
        }
    }

    void theMenuButtonOpensTheDrawer() {
        open("idle", QSize(899, 800));
        QVERIFY(!popup("profileDrawer")->property("visible").toBool());
        QVERIFY(click("homeMenu"));
        QTRY_VERIFY(popup("profileDrawer")->property("opened").toBool());
        QTRY_COMPARE(item("drawerEmail")->property("text").toString(), kEmail);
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
            QVERIFY(click("homeDial"));
        } else {
            item("homeDial")->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(item("homeDial")->hasActiveFocus());
            QTest::keyClick(view_.get(), Qt::Key(key));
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
        QVERIFY(click(control));
        QTRY_COMPARE(router().location(), QString("/locations"));
        QCOMPARE(router().depth(), 2);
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
        QCOMPARE(shown("homeLocationPill"), pill);
        if (pill)
            QCOMPARE(item("homeLocationText")->property("text").toString(), location);
        QCOMPARE(shown("homeProtocolBadge"), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(item("homeProtocolBadge")->property("text").toString(), badge);
        QCOMPARE(shown("stealthPanel"), panel);
        QCOMPARE(item("stealthPanel")->height() > 0, panel);
    }

    void nothingMovesWhileTheWindowIsHidden() {
        open("connected-nembra");
        // The painters, the stealth panel's loop and, where the Lottie player is installed, the brand
        // animation's frames.
        QStringList moving{"DialGauge running",           "DialGauge timer",        "NeonNetwork running",
                           "NeonNetwork timer",           "StatisticsWave running", "StatisticsWave timer",
                           "stealthPanel NumberAnimation"};
        if (finder().find("kestrowAnimation"))
            moving << "kestrowAnimation timer";
        for (const QString& part : moving)
            QTRY_VERIFY2(movingParts().contains(part), qPrintable(movingParts().join(", ")));

        view_->hide();
        QTRY_VERIFY2(movingParts().isEmpty(), qPrintable(movingParts().join(", ")));

        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        for (const QString& part : moving)
            QTRY_VERIFY2(movingParts().contains(part), qPrintable(movingParts().join(", ")));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("look");
        for (const char* state : {"idle", "connecting", "connected-solvane", "connected-nembra", "failed"}) {
            for (const auto& [size, arrangement] : {std::pair{kWide, "wide"}, std::pair{kNarrow, "narrow"}}) {
                QStringList looks{"dark"};
                if (QByteArray(state) == "idle" || QByteArray(state) == "connected-nembra")
                    looks << "light";
                if (QByteArray(state).startsWith("connected") && size == kWide)
                    looks << "arabic";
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
        serviceRegistry().get<ThemeCubit>()->setTheme(look == "light" ? ThemeCubit::Mode::Light
                                                                      : ThemeCubit::Mode::Dark);
        serviceRegistry().get<LocaleCubit>()->choose(look == "arabic" ? "ar" : "en");
        open(state, window);
        // The avatar replaces the logo once the session check has answered.
        QTRY_VERIFY(shown("homeAvatar"));
        if (window == kWide) {
            QTRY_COMPARE(item("sidebarEmail")->property("text").toString(), kEmail);
            // The dial's column stands at the start of the reading direction.
            const bool dialFirst = centre("homeDial").x() < centre("homeQuickLocations").x();
            QCOMPARE(dialFirst, look != "arabic");
        }
        save(QTest::currentDataTag());
    }

private:
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append(
            {"/home", QUrl("qrc:/qt/qml/Kestrow/App/qml/vpn/HomePage.qml"), [this](RouteEntry&) -> QObject* {
                 auto* model = new HomeViewModel({.auth = serviceRegistry().get<AuthBloc>(),
                                                  .connect = [this] { requests_ << "connect"; },
                                                  .disconnect = [this] { requests_ << "disconnect"; },
                                                  .clock = [] { return kNow; }},
                                                 *preferences_, navigator());
                 model_ = model;
                 return model;
             }});
        for (const char* path : {"/", "/login", "/locations", "/support", "/settings", "/settings/devices",
                                 "/settings/sessions"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    static Navigator navigator() {
        return Navigator{
            .go = [](const QString& location, const QVariant& extra) { router().go(location, extra); },
            .push = [](const QString& location, const QVariant& extra) { router().push(location, extra); },
            .back =
                [](const QString& fallback) {
                    if (router().canPop())
                        router().pop();
                    else
                        router().go(fallback);
                }};
    }

    // The home screen in the given state, every change of state finished moving.
    void open(const QString& state, QSize window = kWide) {
        view_->resize(window);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        await(router().navigate(AppRouter::Mode::Go, "/home", {}));
        QTRY_VERIFY(router().location() == "/home" &&
                    !item(ItemFinder::kStackName)->property("busy").toBool());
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
                QQuickItem* section = item("homeDialSection");
                return section && section->property("settled").toBool();
            },
            5000);
    }

    // What moves on the page now: the painted items asked to run or with their frame timer going, the
    // running QML animations and timers, and the brand animation while it plays.
    QStringList movingParts() {
        QStringList moving;
        QList<QObject*> pending{item(ItemFinder::kStackName)->property("currentItem").value<QObject*>()};
        QSet<QObject*> seen;
        while (!pending.isEmpty()) {
            QObject* object = pending.takeFirst();
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            if (qobject_cast<AnimatedPaintedItem*>(object)) {
                if (object->property("running").toBool())
                    moving << kindOf(object) + " running";
                // Its own frame timer is told apart from any other.
                if (std::ranges::any_of(object->findChildren<QTimer*>(),
                                        [](const QTimer* timer) { return timer->isActive(); }))
                    moving << kindOf(object) + " timer";
                continue;
            }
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
        moving.sort();
        return moving;
    }

    static AppRouter& router() { return *serviceRegistry().get<AppRouter>(); }
    ItemFinder finder() { return ItemFinder(*view_); }
    QObject* popup(const QString& name) { return finder().find(name); }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(finder().find(name)); }

    bool shown(const QString& name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    QPointF centre(const QString& name) {
        QQuickItem* target = item(name);
        return target ? target->mapToScene({target->width() / 2, target->height() / 2}) : QPointF();
    }

    bool click(const QString& name) {
        if (!shown(name))
            return false;
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre(name).toPoint());
        return true;
    }

    void save(const QString& name) {
        const QImage shot = view_->grabWindow();
        QVERIFY(!shot.isNull());
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
            QVERIFY(shot.save(artifacts + "/" + name + ".png"));
    }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QPointer<HomeViewModel> model_;
    QStringList requests_;
    QStringList qmlWarnings_;
};

QTEST_MAIN(HomeScreenViewTest)
#include "HomeScreenViewTest.moc"
