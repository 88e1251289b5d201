// The location screen in the root view, offscreen, over a stand-in catalogue and stand-in probes, driven
// as a user would with real clicks and key presses: switching tabs, searching and clearing the search,
// picking a node by mouse and by keyboard, the star, the smart pick card and the back control. Any QML
// warning fails the test. The screenshots of a realistic catalogue in the dark and light themes and in
// Arabic (mirrored) go to test-artifacts/location/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeProbes.h"
#include "FakeVpnRepository.h"
#endif
#include "RootViewHarness.h"
#include "core/automation/AutomationCommands.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/LocaleCubit.h"
#include "core/theme/ThemeCubit.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/presentation/LocationViewModel.h"

#include <QQuickItem>
#include <QTest>
#include <algorithm>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The page is loaded from the application's own QML resources, so the object names clicked and
// read below are the ones that page gives its items.
const QString kLocationPage = QStringLiteral("qrc:/qt/qml/Kestrow/Vpn/presentation/LocationPage.qml");

// One row of the catalogue table. Text stays as plain literals and becomes QString in
// catalogueNode(). The latency is no part of the node: useRealisticCatalogue() hands it to the
// probes instead.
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

// Builds the repository's node for a table row: "us-nyc" gets the name "New York 1" and the host
// "us-nyc.nodes.example.net". useRealisticCatalogue() spells the same host again when it finishes
// a probe, so the two patterns have to change together.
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
    // Host name and address are the same string, and the probe for this node is finished under
    // that string too.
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
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .languages = {"en"},
            // The sidebar shows the signed-in account.
            .signedInEmail = "ana@example.com",
        });
    }

    void cleanupTestCase() { root_.reset(); }

    void init() {
        RootViewHarness::failOnWarnings();
        repository_ = std::make_shared<FakeVpnRepository>();
        probes_ = std::make_unique<FakeProbes>();
        connects_.clear();
        QVERIFY(root_->openView());
    }

    // Runs after a failed test as well. The view is closed before the warnings are taken, so those
    // raised while the page is torn down count too.
    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The small catalogue has one favourite, us-nyc, and one recent node, fr-par, so each tab has
    // a list of its own. The first comparison does not wait: the rows must be there once open()
    // returns. After a click the comparison is repeated while events are processed, giving the
    // list time to change.
    void tabsSwitchTheList() {
        useSmallCatalogue();
        open();
        QCOMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
        QVERIFY(root_->click("locationTabFavorites"));
        QTRY_COMPARE(shownRows(), QStringList({"us-nyc"}));
        QVERIFY(root_->click("locationTabRecent"));
        QTRY_COMPARE(shownRows(), QStringList({"fr-par"}));
        QVERIFY(root_->click("locationTabAll"));
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
    }

    void anEmptyTabSaysSoInItsMiddle() {
        useSmallCatalogue();
        // Replaces the recents set by the helper. It has to happen before open(), which is when
        // the page's cubit starts loading.
        repository_->recents = QList<VpnNode>();
        open();
        // The first tab still has its three rows, so the message must be hidden until the empty
        // tab is chosen.
        QVERIFY(!root_->shown("locationEmpty"));
        QVERIFY(root_->click("locationTabRecent"));
        QTRY_VERIFY(root_->shown("locationEmpty"));
        QCOMPARE(root_->item("locationEmpty")->property("text").toString(), QString("No recent connections"));
        // Centred on whole pixels.
        const QPointF offset = root_->centre("locationEmpty") - root_->centre("locationList");
        // Rounding to whole pixels can move the text by half a pixel: a text 20 high in a list 601
        // high belongs at 290.5 and lands on 290 or 291. Less than one pixel on each axis is
        // therefore accepted.
        QVERIFY2(qAbs(offset.x()) < 1 && qAbs(offset.y()) < 1,
                 qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    void searchNarrowsTheListAndTheClearButtonEmptiesIt() {
        useSmallCatalogue();
        open();
        QVERIFY(!root_->shown("locationSearchClear"));
        // Only the country name "Germany" contains these letters; the node's id, name and host do
        // not. The match therefore has to look at the country name and ignore case.
        QVERIFY(root_->type("locationSearch", "GER"));
        QTRY_COMPARE(shownRows(), QStringList({"de-fra"}));
        QVERIFY(root_->shown("locationSearchClear"));

        // Clearing must do three things: empty the field, bring back the whole list, and hide the
        // button again, as there is nothing left to clear.
        QVERIFY(root_->click("locationSearchClear"));
        QTRY_COMPARE(root_->item("locationSearch")->property("text").toString(), QString());
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "fr-par", "us-nyc"}));
        QVERIFY(!root_->shown("locationSearchClear"));

        // No field of the three nodes contains "zz". The message is the same item an empty tab
        // uses, with a different text.
        QVERIFY(root_->type("locationSearch", "zz"));
        QTRY_VERIFY(root_->shown("locationEmpty"));
        QCOMPARE(root_->item("locationEmpty")->property("text").toString(), QString("No servers found"));
    }

    void clickingATilePicksItsNodeAndGoesHome() {
        useSmallCatalogue();
        open();
        // Qt Test fails the test if an announced message never arrives, so this also checks the
        // log line. It has to stand before the click that causes it.
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node us-nyc id=us-nyc proto=nembra");
        QVERIFY(root_->click("node_us-nyc"));
        // The words are the node's id, its protocol and "pinned", as the callback in routes()
        // writes them. There is no waiting here: the request must have been made by the time
        // click() returns.
        QCOMPARE(connects_, QStringList{"us-nyc nembra pinned"});
        QVERIFY(root_->settledOn("/home"));
        // A depth of 1 shows that home is the only page left. Had home been pushed over the
        // location page, the stack would be deeper.
        QCOMPARE(root_->router().depth(), 1);
        // The pick must also reach the repository. This is polled, since saving may end after the
        // page has changed.
        QTRY_COMPARE(repository_->saved, QStringList{"us-nyc"});
    }

    void theKeyboardPicksTheFocusedTile() {
        useSmallCatalogue();
        open();
        // Focus is set directly on the tile, so this test does not depend on the Tab order, which
        // theKeyboardWalksTheList() covers. The key is sent to the window, which passes it to the
        // item with focus.
        root_->item("node_fr-par")->forceActiveFocus(Qt::TabFocusReason);
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node fr-par id=fr-par proto=vless_reality");
        QTest::keyClick(&root_->view(), Qt::Key_Return);
        QCOMPARE(connects_, QStringList{"fr-par vless_reality pinned"});
        QVERIFY(root_->settledOn("/home"));
    }

    // The star lies within the tile, so its click could also count as a pick. The empty connects_
    // and the unchanged location show that it does not.
    void clickingTheStarOnlyTogglesTheFavourite() {
        useSmallCatalogue();
        open();
        QVERIFY(!root_->item("node_de-fra")->property("favorite").toBool());
        QVERIFY(root_->click("nodeStar_de-fra"));
        QTRY_VERIFY(root_->item("node_de-fra")->property("favorite").toBool());
        QTRY_COMPARE(repository_->toggled, QStringList{"de-fra"});
        QVERIFY(connects_.isEmpty());
        QCOMPARE(root_->router().location(), QString("/locations"));
        QVERIFY(root_->click("locationTabFavorites"));
        // de-fra comes first although us-nyc was a favourite before it: the tab is expected to
        // keep the order of the whole list, not the order of starring.
        QTRY_COMPARE(shownRows(), QStringList({"de-fra", "us-nyc"}));
    }

    void theSmartPickLetsTheBackendChoose() {
        useSmallCatalogue();
        // The only probe that answers, under the host name useSmallCatalogue() gives fr-par. As
        // fr-par is second in the catalogue, the card cannot get "France" by just taking the first
        // node.
        probes_->finish("host-fr-par", 18);
        open();
        QTRY_VERIFY(root_->shown("locationSmartPick"));
        QCOMPARE(root_->item("locationSmartPick")->property("location").toString(), QString("France"));
        QVERIFY(root_->click("locationSmartPick"));
        // The card shows France, yet the request carries neither an id nor a protocol, each
        // written as "-". The node shown is a forecast and the choice is left to the backend.
        QCOMPARE(connects_, QStringList{"- - backend chooses"});
        QVERIFY(root_->settledOn("/home"));
    }

    // Neither catalogue helper is called, so the page loads the repository as FakeVpnRepository
    // starts out.
    void anEmptyCatalogueHasNoSmartPick() {
        open();
        QVERIFY(!root_->shown("locationSmartPick"));
        QVERIFY(root_->shown("locationEmpty"));
    }

    void theBackControlGoesHome() {
        useSmallCatalogue();
        open();
        QVERIFY(root_->click("locationBack"));
        QVERIFY(root_->settledOn("/home"));
        // Leaving the page must not count as a pick.
        QVERIFY(connects_.isEmpty());
    }

    // What scripts do through the automation interface: type into the search field by its name and pick
    // a row of the list by its node's id.
    void automationTypesAndPicksByName() {
        useSmallCatalogue();
        open();
        AutomationCommands automation(root_->view(), [] { return RootViewHarness::router().location(); });
        // A reply without "ok" counts as a failure here, because the default is false.
        auto ok = [&](const char* request) { return automation.answer(request).value("ok", false); };
        QVERIFY(ok(R"({"cmd": "type", "objectName": "locationSearch", "text": "france"})"));
        QTRY_COMPARE(shownRows(), QStringList({"fr-par"}));
        // The star is clicked before the tile, since picking the tile leaves the page and takes
        // the star with it.
        QVERIFY(ok(R"({"cmd": "click", "objectName": "nodeStar_fr-par"})"));
        QTRY_COMPARE(repository_->toggled, QStringList{"fr-par"});
        QTest::ignoreMessage(QtInfoMsg, "[Location] pick node=Node fr-par id=fr-par proto=vless_reality");
        QVERIFY(ok(R"({"cmd": "click", "objectName": "node_fr-par"})"));
        QCOMPARE(connects_, QStringList{"fr-par vless_reality pinned"});
        QVERIFY(root_->settledOn("/home"));
    }

    void automationDrivesTheKeyboard() {
        useSmallCatalogue();
        open();
        AutomationCommands automation(root_->view(), [] { return RootViewHarness::router().location(); });
        auto ask = [&](const char* request) { return automation.answer(request); };
        // Without "replace" the text is added to what the field holds, so "fra" and "nce" make
        // "france". With "replace" set to true it takes the place of the old text, and an empty
        // text then clears the field.
        QVERIFY(ask(R"({"cmd": "type", "objectName": "locationSearch", "text": "fra"})").value("ok", false));
        QVERIFY(ask(R"({"cmd": "type", "objectName": "locationSearch", "text": "nce"})").value("ok", false));
        QCOMPARE(root_->item("locationSearch")->property("text").toString(), QString("france"));
        QVERIFY(ask(R"({"cmd": "type", "objectName": "locationSearch", "text": "ger", "replace": true})")
                    .value("ok", false));
        QCOMPARE(root_->item("locationSearch")->property("text").toString(), QString("ger"));
        QVERIFY(ask(R"({"cmd": "type", "objectName": "locationSearch", "text": "", "replace": true})")
                    .value("ok", false));
        QCOMPARE(root_->item("locationSearch")->property("text").toString(), QString());
        // The field itself is named, not the text input inside it.
        QVERIFY(ask(R"({"cmd": "focus"})")["objectName"] == "locationSearch");

        // An unknown key name, an empty sequence, a missing sequence and a "replace" that is a
        // number instead of a boolean must all be refused. The default is true here, the reverse
        // of the checks above, so a reply without "ok" cannot pass as a refusal.
        for (const char* refused :
             {R"({"cmd": "key", "sequence": "NoSuchKey"})", R"({"cmd": "key", "sequence": ""})",
              R"({"cmd": "key"})",
              R"({"cmd": "type", "objectName": "locationSearch", "text": "x", "replace": 1})"})
            QVERIFY2(!ask(refused).value("ok", true), refused);
        // Escape is not the field's: it leaves the page.
        QVERIFY(ask(R"({"cmd": "key", "sequence": "Escape"})").value("ok", false));
        QVERIFY(root_->settledOn("/home"));
    }

    // The screen opens with the search focused, so a person can type at once; Tab goes on to the list's
    // current row, the arrow keys move it, and Ctrl+F comes back to the search from anywhere.
    void theKeyboardWalksTheList() {
        useSmallCatalogue();
        open();
        AutomationCommands automation(root_->view(), [] { return RootViewHarness::router().location(); });
        // Gives the name of the item with focus as the automation interface reports it, or an
        // empty string if the reply has no name.
        const auto focused = [&] {
            return QString::fromStdString(automation.answer(R"({"cmd": "focus"})").value("objectName", ""));
        };
        // The sequence is pasted into the JSON text as it is, so it must not contain quotes or
        // backslashes.
        const auto press = [&](const char* sequence) {
            const QByteArray request = QByteArray(R"({"cmd": "key", "sequence": ")") + sequence + "\"}";
            return automation.answer(request).value("ok", false);
        };
        QCOMPARE(focused(), "locationSearch");
        QVERIFY(press("Tab"));
        // The smart pick card is a stop of its own between the search and the list, so the first
        // row takes a second Tab. No probe has answered in this test; the card is there all the
        // same.
        QCOMPARE(focused(), "locationSmartPick");
        QVERIFY(press("Tab"));
        QCOMPARE(focused(), "node_de-fra");
        QVERIFY(root_->item("node_de-fra")->property("highlighted").toBool());
        // From row 0, de-fra, two steps pass fr-par and end on us-nyc, row 2. Focus, the list's
        // current index and the tile's highlight have to move together.
        QVERIFY(press("Down"));
        QVERIFY(press("Down"));
        QCOMPARE(focused(), "node_us-nyc");
        QCOMPARE(root_->item("locationList")->property("currentIndex").toInt(), 2);
        QVERIFY(root_->item("node_us-nyc")->property("highlighted").toBool());
        QVERIFY(press("Up"));
        QCOMPARE(focused(), "node_fr-par");
        // The current row's star comes next; the other rows are no stops of their own.
        QVERIFY(press("Tab"));
        QCOMPARE(focused(), "nodeStar_fr-par");
        QVERIFY(press("Ctrl+F"));
        QCOMPARE(focused(), "locationSearch");
        // Going backwards from the search reaches the tabs from the last one, so Recent comes
        // before Favorites.
        QVERIFY(press("Shift+Tab"));
        QCOMPARE(focused(), "locationTabRecent");

        QVERIFY(press("Shift+Tab"));
        QCOMPARE(focused(), "locationTabFavorites");
        // Space switches to the focused tab. The empty connects_ afterwards shows that none of the
        // keys above picked a node on the way.
        QVERIFY(press("Space"));
        QTRY_COMPARE(shownRows(), QStringList({"us-nyc"}));
        QVERIFY(connects_.isEmpty());
    }

    // One row for each look in the wide window, plus a narrow one. The row names end up in the
    // names of the saved images, so they must stay distinct.
    void screenshots_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("window");
        for (const QString& look : RootViewHarness::screenLooks())
            QTest::newRow(qPrintable(look)) << look << QSize(1200, 760);
        QTest::newRow("narrow-light") << "light" << QSize(720, 640);
    }
    void screenshots() {
        QFETCH(QString, look);
        QFETCH(QSize, window);
        RootViewHarness::applyLook(look);
        useRealisticCatalogue();
        open(window);
        // The dedicated node's row and the card are waited for, so that the image shows a loaded
        // page.
        QTRY_VERIFY(root_->shown("node_dip-ams"));
        QTRY_VERIFY(root_->shown("locationSmartPick"));
        // The dedicated node answers in 19 ms, ahead of de-fra with 23 and nl-ams with 27, so the
        // card names Amsterdam even though the repository recommends de-fra.
        QCOMPARE(root_->item("locationSmartPick")->property("location").toString(),
                 QString("Netherlands, Amsterdam"));
        const bool mirrored = look == "arabic";
        // Mirrored, the flag stands at the tile's right end and the star at its left.
        QQuickItem* tile = root_->item("node_de-fra");
        QQuickItem* star = root_->item("nodeStar_de-fra");
        // Maps the star's origin into the tile and asks whether it lies in the left half. That
        // must be true exactly when the layout is mirrored.
        QCOMPARE(star->mapToItem(tile, QPointF()).x() < tile->width() / 2, mirrored);
        // The latency spinners keep turning; one frame of them is as good as another.
        QVERIFY(root_->save(QString("location/locations-") + QTest::currentDataTag()));

        // The Arabic look searches for Germany by its Arabic name, the others by "ger".
        QVERIFY(root_->type("locationSearch", mirrored ? "ألمانيا" : "ger"));
        QTRY_VERIFY(root_->shown("locationSearchClear"));
        // The rows are compared for the dark and light looks only, which takes in "narrow-light"
        // because its look is "light". For other looks the clear button is the sign that the text
        // has arrived.
        if (look == "dark" || look == "light")
            QTRY_COMPARE(shownRows(), QStringList({"de-fra", "de-ber"}));
        QVERIFY(root_->save(QString("location/locations-search-") + QTest::currentDataTag()));

        QVERIFY(root_->click("locationTabFavorites"));
        // None of the fields given to ch-zrh contains the text typed above. Its row appearing
        // shows that the old search does not narrow the list after the change of tab.
        QTRY_VERIFY(root_->shown("node_ch-zrh"));
        // Once the highlight has slid under the tab.
        QTRY_COMPARE(root_->item("locationTabHighlight")->mapToScene({}).x(),
                     root_->item("locationTabFavorites")->mapToScene({}).x());
        QVERIFY(root_->save(QString("location/locations-favorites-") + QTest::currentDataTag()));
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
                         // Records the request instead of connecting. A picked node reads "us-nyc
                         // nembra pinned"; an absent id or protocol becomes "-".
                         connects_ << QString("%1 %2 %3")
                                          .arg(id.value_or("-"), protocol.value_or("-"),
                                               autoChoose ? "backend chooses" : "pinned");
                     },
                     RootViewHarness::navigator());
             }},
        };
    }

    // Three nodes, few enough for whole lists to be compared. The country code comes from the id,
    // "de-fra" giving "DE", so a new id has to start with a two-letter code. The host is "host-"
    // and the id, the name to use when finishing a probe. There are no cities, so the smart pick
    // card shows the country alone.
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
            // Must equal the host name from catalogueNode(), by which the probes know the node. A
            // latency of 0 or more finishes the probe with that value and -1 finishes it without
            // one. For -2, as with fr-par and sg-sin, nothing is called and the probe keeps
            // running.
            const QString host = QString(server.id) + ".nodes.example.net";
            if (server.ping >= 0)
                probes_->finish(host, server.ping);
            else if (server.ping == -1)
                probes_->finish(host, std::nullopt);
        }
        probes_->finish("203.0.113.24", 19);
        repository_->dedicated = QList<VpnNode>{dedicatedNode()};
        repository_->nodes = nodes;
        // Rows are taken by position: 2 is de-fra and 0 is us-nyc. Inserting a row above them in
        // kCatalogue changes the recommended and recent nodes.
        repository_->recommended = catalogueNode(kCatalogue[2]);
        repository_->favorites = QStringList{"ch-zrh", "de-ber", "jp-tyo"};
        repository_->recents = QList<VpnNode>{catalogueNode(kCatalogue[2]), catalogueNode(kCatalogue[0])};
    }

    // Home is put below the location page, so that leaving the page has somewhere to return to.
    // The push builds the view model, so the repository and the probes must be set up by then.
    void open(QSize window = QSize(1100, 760)) {
        QVERIFY(root_->show(window));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/locations"));
    }

    // The node ids of the rows inside the list's visible area, top to bottom.
    QStringList shownRows() {
        // A missing or hidden list gives an empty result, so a polling comparison can simply try
        // again.
        QQuickItem* list = root_->item("locationList");
        if (!list || !list->isVisible())
            return {};
        const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem*> rows;
        // The list's rows are children of its content item, next to other items, so they are told
        // apart by the prefix "node_"; "nodeStar_" does not match it. Rows and list are compared
        // in scene coordinates, which drops rows scrolled out of view and keeps those only partly
        // visible.
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (row->isVisible() && row->objectName().startsWith("node_") &&
                area.intersects(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))))
                rows << row;
        }
        // Child items need not be in the order they appear on screen, so the rows are sorted by
        // position. Cutting the five characters of "node_" then turns "node_de-fra" into "de-fra".
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList ids;
        for (QQuickItem* row : rows)
            ids << row->objectName().mid(5);
        return ids;
    }

    std::shared_ptr<FakeVpnRepository> repository_;
    std::unique_ptr<FakeProbes> probes_;
    QStringList connects_;
    // Declared last and so destroyed first: its routes refer to the members above.
    std::unique_ptr<RootViewHarness> root_;
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// after it.
QTEST_MAIN(LocationScreenTest)
#include "LocationScreenTest.moc"
