// The location screen in the root view, offscreen, over a stand-in catalogue and stand-in probes, driven
// as a user would with real clicks and key presses: switching tabs, searching and clearing the search,
// picking a node by mouse and by keyboard, the star, the smart pick card and the back control. Any QML
// warning fails the test. The screenshots of a realistic catalogue in the dark and light themes and in
// Arabic (mirrored) go to test-artifacts/location/.
#include "Await.h"
#include "FakeProbes.h"
#include "FakeVpnRepository.h"
#include "core/automation/AutomationCommands.h"
#include "core/automation/ItemFinder.h"
#include "core/automation/SyntheticInput.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/LocaleCubit.h"
#include "core/router/AppRouter.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/presentation/LocationViewModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>

Q_IMPORT_QML_PLUGIN(Kestrow_AppPlugin)

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QString kLocationPage = QStringLiteral("qrc:/qt/qml/Kestrow/App/qml/vpn/LocationPage.qml");

struct Server {
    const char* id;
    const char* country;
    const char* countryName;
    const char* city;
    const char* protocol;
    qint64 connections;
    // Milliseconds; -1 a failed probe, -2 a probe still running.
    qint64 ping;
};

// A catalogue as the backend sends it: stealth nodes among the others, loads from idle to nearly full,
// probes answered, failed and still running.
const Server kCatalogue[] = {
    {"us-nyc", "US", "United States", "New York", "nembra", 212, 84},
    {"fr-par", "FR", "France", "Paris", "vless_reality", 301, -2},
    {"de-fra", "DE", "Germany", "Frankfurt", "vless_reality", 96, 23},
    {"se-sto", "SE", "Sweden", "Stockholm", "vless_reality", 188, -1},
    {"us-lax", "US", "United States", "Los Angeles", "vless_reality", 431, 152},
    {"de-ber", "DE", "Germany", "Berlin", "nembra", 57, 31},
    {"gb-lon", "GB", "United Kingdom", "London", "vless_reality", 268, 38},
    {"nl-ams", "NL", "Netherlands", "Amsterdam", "vless_reality", 140, 27},
    {"ch-zrh", "CH", "Switzerland", "Zurich", "nembra", 35, 44},
    {"jp-tyo", "JP", "Japan", "Tokyo", "vless_reality", 377, 262},
    {"sg-sin", "SG", "Singapore", "Singapore", "nembra", 248, -2},
    {"ca-tor", "CA", "Canada", "Toronto", "vless_reality", 122, 118},
    {"br-sao", "BR", "Brazil", "São Paulo", "vless_reality", 455, -1},
    {"au-syd", "AU", "Australia", "Sydney", "vless_reality", 64, 311},
    {"in-bom", "IN", "India", "Mumbai", "vless_reality", 402, 197},
};

VpnNode catalogueNode(const Server& server) {
    return VpnNode({.id = server.id,
                    .name = QString("%1 %2").arg(server.city).arg(1),
                    .country = server.country,
                    .countryName = server.countryName,
                    .city = QString::fromUtf8(server.city),
                    .protocol = server.protocol,
                    .currentConnections = server.connections,
                    .hostname = QString(server.id) + ".nodes.example.net"});
}

// The user's own server: listed first, showing its address.
VpnNode dedicatedNode() {
    return VpnNode({.id = "dip-ams",
                    .name = "Dedicated Amsterdam",
                    .country = "NL",
                    .countryName = "Netherlands",
                    .city = "Amsterdam",
                    .currentConnections = 1,
                    .maxConnections = 5,
                    .hostname = "203.0.113.24",
                    .isDedicated = true,
                    .ipAddress = "203.0.113.24"});
}

} // namespace

class LocationScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        ServiceRegistry& registry = serviceRegistry();
        registry.reset();
        registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
        registry.registerSingleton<ThemeCubit>(std::make_shared<ThemeCubit>(*preferences_));
        registry.registerSingleton<LocaleCubit>(
            std::make_shared<LocaleCubit>(*preferences_, QStringList{"en"}));
        registry.registerSingleton<AppTheme>(
            std::make_shared<AppTheme>(*registry.get<ThemeCubit>(), true, false));
        registry.registerSingleton<AppRouter>(
            std::make_shared<AppRouter>([]() -> QCoro::Task<bool> { co_return true; }, routes()));
        // The sidebar shows the signed-in account.
        await(registry.get<SecureStorage>()->saveUserSession("ana@example.com"));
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
    }

    void init() {
        // QML's own warnings, printed with a QML location, and the application's, which carry their
        // component in brackets.
        QTest::failOnWarning(QRegularExpression(R"(qrc:|^\[\w+\])"));
        repository_ = std::make_shared<FakeVpnRepository>();
        probes_ = std::make_unique<FakeProbes>();
        connects_.clear();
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

    void tabsSwitchTheList() {
        useSmallCatalogue();
        open();
        QCOMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
        QVERIFY(click("locationTabFavorites"));
        QTRY_COMPARE(shownRows(), QStringList({"us-nyc"}));
        QVERIFY(click("locationTabRecent"));
        QTRY_COMPARE(shownRows(), QStringList({"fr-par"}));
        QVERIFY(click("locationTabAll"));
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
    }

    void anEmptyTabSaysSoInItsMiddle() {
        useSmallCatalogue();
        repository_->recents = QList<VpnNode>();
        open();
        QVERIFY(!shown("locationEmpty"));
        QVERIFY(click("locationTabRecent"));
        QTRY_VERIFY(shown("locationEmpty"));
        QCOMPARE(item("locationEmpty")->property("text").toString(), QString("No recent connections"));
        // Centred on whole pixels.
        const QPointF offset = centre(item("locationEmpty")) - centre(item("locationList"));
        QVERIFY2(qAbs(offset.x()) < 1 && qAbs(offset.y()) < 1,
                 qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    void searchNarrowsTheListAndTheClearButtonEmptiesIt() {
        useSmallCatalogue();
        open();
        QVERIFY(!shown("locationSearchClear"));
        type("locationSearch", "GER");
        QTRY_COMPARE(shownRows(), QStringList({"de-fra"}));
        QVERIFY(shown("locationSearchClear"));

        QVERIFY(click("locationSearchClear"));
        QTRY_COMPARE(item("locationSearch")->property("text").toString(), QString());
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
        QVERIFY(!shown("locationSearchClear"));

        type("locationSearch", "zz");
        QTRY_VERIFY(shown("locationEmpty"));
        QCOMPARE(item("locationEmpty")->property("text").toString(), QString("No servers found"));
    }

    void clickingATilePicksItsNodeAndGoesHome() {
        useSmallCatalogue();
        open();
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node us-nyc id=us-nyc proto=nembra");
        QVERIFY(click("node_us-nyc"));
        QCOMPARE(connects_, QStringList{"us-nyc nembra pinned"});
        QVERIFY(settledOn("/home"));
        QCOMPARE(router().depth(), 1);
        QTRY_COMPARE(repository_->saved, QStringList{"us-nyc"});
    }

    void theKeyboardPicksTheFocusedTile() {
        useSmallCatalogue();
        open();
        item("node_fr-par")->forceActiveFocus(Qt::TabFocusReason);
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node fr-par id=fr-par proto=vless_reality");
        QTest::keyClick(view_.get(), Qt::Key_Return);
        QCOMPARE(connects_, QStringList{"fr-par vless_reality pinned"});
        QVERIFY(settledOn("/home"));
    }

    void clickingTheStarOnlyTogglesTheFavourite() {
        useSmallCatalogue();
        open();
        QVERIFY(!item("node_de-fra")->property("favorite").toBool());
        QVERIFY(click("nodeStar_de-fra"));
        QTRY_VERIFY(item("node_de-fra")->property("favorite").toBool());
        QTRY_COMPARE(repository_->toggled, QStringList{"de-fra"});
        QVERIFY(connects_.isEmpty());
        QCOMPARE(router().location(), QString("/locations"));
        QVERIFY(click("locationTabFavorites"));
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "us-nyc"}));
    }

    void theSmartPickLetsTheBackendChoose() {
        useSmallCatalogue();
        probes_->finish("host-fr-par", 18);
        open();
        QTRY_VERIFY(shown("locationSmartPick"));
        QCOMPARE(item("locationSmartPick")->property("location").toString(), QString("France"));
        QVERIFY(click("locationSmartPick"));
        QCOMPARE(connects_, QStringList{"- - backend chooses"});
        QVERIFY(settledOn("/home"));
    }

    void anEmptyCatalogueHasNoSmartPick() {
        open();
        QVERIFY(!shown("locationSmartPick"));
        QVERIFY(shown("locationEmpty"));
    }

    void theBackControlGoesHome() {
        useSmallCatalogue();
        open();
        QVERIFY(click("locationBack"));
        QVERIFY(settledOn("/home"));
        QVERIFY(connects_.isEmpty());
    }

    // What scripts do through the automation interface: type into the search field by its name and pick
    // a row of the list by its node's id.
    void automationTypesAndPicksByName() {
        useSmallCatalogue();
        open();
        AutomationCommands automation(*view_, [] { return router().location(); });
        auto ok = [&](const char* request) { return automation.answer(request).value("ok", false); };
        QVERIFY(ok(R"({"cmd": "type", "objectName": "locationSearch", "text": "france"})"));
        QTRY_COMPARE(shownRows(), QStringList({"fr-par"}));
        QVERIFY(ok(R"({"cmd": "click", "objectName": "nodeStar_fr-par"})"));
        QTRY_COMPARE(repository_->toggled, QStringList{"fr-par"});
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node fr-par id=fr-par proto=vless_reality");
        QVERIFY(ok(R"({"cmd": "click", "objectName": "node_fr-par"})"));
        QCOMPARE(connects_, QStringList{"fr-par vless_reality pinned"});
        QVERIFY(settledOn("/home"));
    }

    void screenshots_data() {
        QTest::addColumn<ThemeCubit::Mode>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        QTest::newRow("dark") << ThemeCubit::Mode::Dark << "en" << QSize(1200, 760);
        QTest::newRow("light") << ThemeCubit::Mode::Light << "en" << QSize(1200, 760);
        QTest::newRow("arabic") << ThemeCubit::Mode::Dark << "ar" << QSize(1200, 760);
        QTest::newRow("narrow-light") << ThemeCubit::Mode::Light << "en" << QSize(720, 640);
    }
    void screenshots() {
        QFETCH(ThemeCubit::Mode, theme);
        QFETCH(QString, language);
        QFETCH(QSize, window);
        serviceRegistry().get<ThemeCubit>()->setTheme(theme);
        serviceRegistry().get<LocaleCubit>()->choose(language);
        useRealisticCatalogue();
        open(window);
        QTRY_VERIFY(shown("node_dip-ams"));
        QTRY_VERIFY(shown("locationSmartPick"));
        QCOMPARE(item("locationSmartPick")->property("location").toString(),
                 QString("Netherlands, Amsterdam"));
        const bool mirrored = language == "ar";
        // Mirrored, the flag stands at the tile's right end and the star at its left.
        QQuickItem* tile = item("node_de-fra");
        QQuickItem* star = item("nodeStar_de-fra");
        QCOMPARE(star->mapToItem(tile, QPointF()).x() < tile->width() / 2, mirrored);
        save(QString("locations-") + QTest::currentDataTag());

        type("locationSearch", mirrored ? "ألمانيا" : "ger");
        QTRY_VERIFY(shown("locationSearchClear"));
        if (!mirrored)
            QTRY_COMPARE(shownRows(), QStringList({"de-fra", "de-ber"}));
        save(QString("locations-search-") + QTest::currentDataTag());

        QVERIFY(click("locationTabFavorites"));
        QTRY_VERIFY(shown("node_ch-zrh"));
        // Once the highlight has slid under the tab.
        QTRY_COMPARE(item("locationTabHighlight")->mapToScene({}).x(),
                     item("locationTabFavorites")->mapToScene({}).x());
        save(QString("locations-favorites-") + QTest::currentDataTag());
    }

private:
    // The home screen is a stand-in; the location screen is the application's own page with a view model
    // over this test's catalogue, probes and connection requests.
    QList<RouteDefinition> routes() {
        // The root view opens "/" first.
        return {
            {"/", QUrl("qrc:/location-test/StandInPage.qml"), {}},
            {"/home", QUrl("qrc:/location-test/StandInPage.qml"), {}},
            {"/locations", QUrl(kLocationPage),
             [this](RouteEntry&) -> QObject* {
                 auto cubit = std::make_shared<ServerListCubit>(repository_, probes_->probe());
                 launch(cubit->load());
                 return new LocationViewModel(
                     cubit,
                     [this](std::optional<QString> id, std::optional<QString> protocol, bool autoChoose) {
                         connects_ << QString("%1 %2 %3")
                                          .arg(id.value_or("-"), protocol.value_or("-"),
                                               autoChoose ? "backend chooses" : "pinned");
                     },
                     Navigator{.go = [](const QString& location,
                                        const QVariant& extra) { router().go(location, extra); },
                               .push = [](const QString& location,
                                          const QVariant& extra) { router().push(location, extra); },
                               .back =
                                   [](const QString& fallback) {
                                       if (router().canPop())
                                           router().pop();
                                       else
                                           router().go(fallback);
                                   }});
             }},
        };
    }

    void useSmallCatalogue() {
        auto node = [](const QString& id, const QString& countryName, const QString& protocol) {
            return VpnNode({.id = id,
                            .name = "Node " + id,
                            .country = id.left(2).toUpper(),
                            .countryName = countryName,
                            .protocol = protocol,
                            .hostname = "host-" + id});
        };
        repository_->nodes = QList<VpnNode>{node("de-fra", "Germany", "vless_reality"),
                                            node("fr-par", "France", "vless_reality"),
                                            node("us-nyc", "United States", "nembra")};
        repository_->favorites = QStringList{"us-nyc"};
        repository_->recents = QList<VpnNode>{node("fr-par", "France", "vless_reality")};
    }

    void useRealisticCatalogue() {
        QList<VpnNode> nodes;
        for (const Server& server : kCatalogue) {
            nodes << catalogueNode(server);
            const QString host = QString(server.id) + ".nodes.example.net";
            if (server.ping >= 0)
                probes_->finish(host, server.ping);
            else if (server.ping == -1)
                probes_->finish(host, std::nullopt);
        }
        probes_->finish("203.0.113.24", 19);
        repository_->dedicated = QList<VpnNode>{dedicatedNode()};
        repository_->nodes = nodes;
        repository_->recommended = catalogueNode(kCatalogue[2]);
        repository_->favorites = QStringList{"ch-zrh", "de-ber", "jp-tyo"};
        repository_->recents = QList<VpnNode>{catalogueNode(kCatalogue[2]), catalogueNode(kCatalogue[0])};
    }

    void open(QSize window = QSize(1100, 760)) {
        view_->resize(window);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        await(router().navigate(AppRouter::Mode::Go, "/home", {}));
        await(router().navigate(AppRouter::Mode::Push, "/locations", {}));
        QVERIFY(settledOn("/locations"));
    }

    bool settledOn(const QString& location) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* stack = item(ItemFinder::kStackName);
                return router().location() == location && stack && !stack->property("busy").toBool();
            },
            5000);
    }

    static AppRouter& router() { return *serviceRegistry().get<AppRouter>(); }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(ItemFinder(*view_).find(name)); }

    bool shown(const QString& name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    static QPointF centre(QQuickItem* item) {
        return item->mapToScene({item->width() / 2, item->height() / 2});
    }

    // The node ids of the rows inside the list's visible area, top to bottom.
    QStringList shownRows() {
        QQuickItem* list = item("locationList");
        if (!list || !list->isVisible())
            return {};
        const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem*> rows;
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (row->isVisible() && row->objectName().startsWith("node_") &&
                area.intersects(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))))
                rows << row;
        }
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList ids;
        for (QQuickItem* row : rows)
            ids << row->objectName().mid(5);
        return ids;
    }

    bool click(const QString& name) {
        QQuickItem* target = item(name);
        if (!target || !target->isVisible())
            return false;
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre(target).toPoint());
        return true;
    }

    void type(const QString& name, const QString& text) {
        QVERIFY(click(name));
        QTRY_VERIFY(item(name)->hasActiveFocus());
        // Key by key, as the automation interface types, so that letters outside Latin-1 arrive too.
        sendText(*view_, text);
    }

    void save(const QString& name) {
        // The latency spinners keep turning; one frame of them is as good as another.
        const QImage shot = view_->grabWindow();
        QVERIFY(!shot.isNull());
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts + "/location"))
            QVERIFY(shot.save(artifacts + "/location/" + name + ".png"));
    }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeVpnRepository> repository_;
    std::unique_ptr<FakeProbes> probes_;
    QStringList connects_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QStringList qmlWarnings_;
};

QTEST_MAIN(LocationScreenTest)
#include "LocationScreenTest.moc"
