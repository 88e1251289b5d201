// The location screen's lists: what each tab lists under a search text, when it shows progress or its
// empty text, and which node the smart pick card suggests, down to its fallbacks.
#include "features/vpn/presentation/LocationTabs.h"

#include "core/i18n/AppL10nLoader.h"
#include "features/vpn/presentation/SmartPickCard.h"
#include "l10n/gen/AppL10n.h"

#include <QTest>

using namespace kestrow;

using Tab = LocationTabs::Tab;
using Pings = QMap<QString, std::optional<qint64>>;

// The Tab column of the data table travels through QVariant, so the enum has to be known to the
// meta-type system.
Q_DECLARE_METATYPE(LocationTabs::Tab)

namespace {

// The maximum is fixed at 100 connections, so the connection count given here reads directly as a
// load percentage: Paris with 65 shows as 65%.
VpnNode node(const QString& id, const QString& countryName, const QString& city, qint64 connections = 0) {
    return VpnNode({.id = id,
                    .name = "Node " + id,
                    .country = "XX",
                    .countryName = countryName,
                    .city = city,
                    .currentConnections = connections,
                    .maxConnections = 100});
}

const VpnNode berlin = node("de-1", "Germany", "Berlin");
const VpnNode paris = node("fr-1", "France", "Paris", 65);
const VpnNode madrid = node("es-1", "Spain", "Madrid");

QStringList ids(const QList<VpnNode>& nodes) {
    QStringList result;
    for (const VpnNode& n : nodes)
        result.append(n.id());
    return result;
}

// Gives every test the same loaded state, with pings and the recommended node left at their
// defaults for the test to fill in. Favourites and recents are both stored in an order that
// differs from the node list, so each expected list shows which order the tab follows.
ServerListState catalogue(const QString& query) {
    ServerListState state;
    state.status = ServerListStatus::Loaded;
    state.nodes = {berlin, paris, madrid};
    // Spain comes first here but last in the node list. A tab that followed this list would give
    // es-1, de-1 and fail the favourites rows, which expect de-1, es-1.
    state.favorites = {"es-1", "de-1"};
    state.recents = {madrid, paris};
    state.query = query;
    return state;
}

} // namespace

class LocationTabsTest : public QObject {
    Q_OBJECT
private slots:
    void tabsListTheirNodes_data() {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all") << Tab::All << "" << QStringList{"de-1", "fr-1", "es-1"};
        // The capitals show that case is ignored: "PAR" finds the city "Paris", and neither Berlin
        // nor Madrid contains those letters.
        QTest::newRow("all searched by city") << Tab::All << "PAR" << QStringList{"fr-1"};
        QTest::newRow("all searched, no match") << Tab::All << "tokyo" << QStringList{};
        QTest::newRow("favourites in catalogue order") << Tab::Favorites << "" << QStringList{"de-1", "es-1"};
        // The search would match just fr-1, which is no favourite, so a tab that applied it would
        // come out empty.
        QTest::newRow("favourites ignore the search")
            << Tab::Favorites << "paris" << QStringList{"de-1", "es-1"};
        QTest::newRow("recent, most recent first") << Tab::Recent << "" << QStringList{"es-1", "fr-1"};
    }
    void tabsListTheirNodes() {
        QFETCH(Tab, tab);
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        QCOMPARE(ids(LocationTabs::nodes(catalogue(query), tab)), listed);
    }

    // Starts from a filled catalogue and changes nothing but the status, so progress must follow
    // the status and not whether nodes are present. Recents do not come from the catalogue, so
    // their tab has nothing to wait for.
    void progressOnlyWhileTheCatalogueLoads() {
        ServerListState loading = catalogue("");
        loading.status = ServerListStatus::Loading;
        QVERIFY(LocationTabs::showsProgress(loading, Tab::All));
        QVERIFY(LocationTabs::showsProgress(loading, Tab::Favorites));
        QVERIFY(!LocationTabs::showsProgress(loading, Tab::Recent));
        QVERIFY(!LocationTabs::showsProgress(catalogue(""), Tab::All));
    }

    void emptyTabsSayWhy() {
        // The locale is fixed to English so that the expected texts do not depend on the machine's
        // own language.
        const AppL10n& texts = lookupAppL10n(QLocale(QLocale::English));
        QCOMPARE(LocationTabs::emptyText(Tab::All, texts), "No servers found");
        QCOMPARE(LocationTabs::emptyText(Tab::Favorites, texts), "No servers found");
        QCOMPARE(LocationTabs::emptyText(Tab::Recent, texts), "No recent connections");
    }

    void smartPickSuggests_data() {
        QTest::addColumn<Pings>("pings");
        QTest::addColumn<bool>("recommended");
        QTest::addColumn<QString>("suggested");
        // 30 ms beats 80 ms, and the failed probe of es-1 must not count as a fast one. Madrid is
        // recommended as well, which shows that a measured latency goes before the recommendation.
        QTest::newRow("lowest latency")
            << Pings{{"de-1", 80}, {"fr-1", 30}, {"es-1", std::nullopt}} << true << "fr-1";
        // With no latency to compare, the choice falls to the recommended node, Madrid, which has
        // no entry among the pings at all.
        QTest::newRow("all probes failed: recommended")
            << Pings{{"de-1", std::nullopt}, {"fr-1", std::nullopt}} << true << "es-1";
        QTest::newRow("all probes failed, none recommended: first node")
            << Pings{{"de-1", std::nullopt}, {"fr-1", std::nullopt}} << false << "de-1";
    }
    void smartPickSuggests() {
        QFETCH(Pings, pings);
        QFETCH(bool, recommended);
        QFETCH(QString, suggested);
        ServerListState state = catalogue("");
        state.pings = pings;
        if (recommended)
            state.recommended = madrid;
        const auto card = SmartPickCard::from(state.fastest());
        // QVERIFY leaves the test function on failure, so the card is dereferenced on the next
        // line just when there is one.
        QVERIFY(card);
        QCOMPARE(card->node().id(), suggested);
    }

    void smartPickShowsLocationAndLoad() {
        ServerListState state = catalogue("");
        // One answer is enough: Paris wins although it is second in the list and the other two
        // nodes have no ping entry.
        state.pings = {{"fr-1", 12}};
        const auto card = SmartPickCard::from(state.fastest());
        QVERIFY(card);
        QCOMPARE(card->location(), "France, Paris");
        // 65 of 100 connections, from the node's own figures.
        QCOMPARE(card->loadText(), "65%");
        // fromRgba reads the number as alpha, red, green, blue: FF is fully opaque and F59E0B is
        // the amber expected at a load of 65%.
        QCOMPARE(card->loadColor(), QColor::fromRgba(0xFFF59E0B));
    }

    // A default state has neither nodes nor a recommended one, so every fallback runs out and
    // from() must give no card.
    void smartPickHiddenWithAnEmptyCatalogue() { QVERIFY(!SmartPickCard::from(ServerListState{}.fastest())); }
};

QTEST_GUILESS_MAIN(LocationTabsTest)
#include "LocationTabsTest.moc"
