// The location screen's view model over a stand-in catalogue and stand-in probes: what each tab lists and
// says when it has nothing, search, picking a node (connection request, recents, the log line, the way
// home), the star, the smart pick card and its choice, rows updated where they stand as latencies arrive,
// and closing.
#include "features/vpn/presentation/LocationViewModel.h"

#include "Await.h"
#include "FakeProbes.h"
#include "FakeVpnRepository.h"
#include "RecordingNavigator.h"
#include "features/vpn/application/ServerListCubit.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The view model takes tabs as plain integers, so the order counts here: All is 0, Favorites 1 and
// Recent 2.
enum Tab { All, Favorites, Recent };

using Pings = QMap<QString, std::optional<qint64>>;

// The id drives the other fields: "de-fra" gives country "DE" and hostname "host-de-fra", and that
// hostname is the key under which the tests finish a node's probe. The connection maximum stays at
// its default, and the card tests expect the 100 connections set here to read as 20% load.
VpnNode node(const QString& id, const QString& countryName, std::optional<QString> city,
             const QString& protocol = "vless_reality") {
    return VpnNode({.id = id,
                    .name = "Node " + id,
                    .country = id.left(2).toUpper(),
                    .countryName = countryName,
                    .city = std::move(city),
                    .protocol = protocol,
                    .currentConnections = 100,
                    .hostname = "host-" + id});
}

const VpnNode kDedicated = node("nl-dip", "Netherlands", "Amsterdam");
const VpnNode kFrankfurt = node("de-fra", "Germany", "Frankfurt");
const VpnNode kParis = node("fr-par", "France", "Paris");
// The one node with another protocol, so a pick test can tell that the protocol sent is the node's
// own and not a fixed value.
const VpnNode kNewYork = node("us-nyc", "United States", "New York", "nembra");

// Reads the ids through the model's role, as a view would, so the comparison covers what the model
// really exposes and in which order.
QStringList rowIds(const NodeTileModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row).data(NodeTileModel::IdRole).toString();
    return ids;
}

} // namespace

// The smart pick table has columns of these two types, and its values pass through QVariant.
Q_DECLARE_METATYPE(std::optional<VpnNode>)
Q_DECLARE_METATYPE(Pings)

class LocationViewModelTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, on one and the same test
    // object, so whatever a test leaves behind must be replaced here. The screen is not opened
    // yet: tests first change the repository and then call open().
    void init() {
        repository_ = std::make_shared<FakeVpnRepository>();
        repository_->dedicated = QList<VpnNode>{kDedicated};
        repository_->nodes = QList<VpnNode>{kFrankfurt, kParis, kNewYork};
        // Stored in the reverse of the catalogue's order, so the favourites rows, which expect
        // nl-dip first, show that the tab follows the catalogue.
        repository_->favorites = QStringList{"us-nyc", "nl-dip"};
        // Stored recents carry no probe address.
        repository_->recents = QList<VpnNode>{VpnNode({.id = "fr-par",
                                                       .name = "Node fr-par",
                                                       .country = "FR",
                                                       .countryName = "France",
                                                       .city = "Paris"})};
        probes_ = std::make_unique<FakeProbes>();
        connects_.clear();
        navigator_ = RecordingNavigator();
    }

    // Runs after each test, failed ones included. The view model goes first because it shares
    // ownership of the controller, and both go before the next init() replaces the probes and the
    // navigator they were built with.
    void cleanup() {
        vm_.reset();
        cubit_.reset();
    }

    void tabsListTheirNodesOrSayWhyNot_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("emptyText");
        // The dedicated node is held apart from the catalogue in the repository and is put in
        // front of it: nl-dip, then de-fra, fr-par and us-nyc in their stored order.
        QTest::newRow("all: dedicated first, then the catalogue")
            << int(All) << "" << QStringList{"nl-dip", "de-fra", "fr-par", "us-nyc"} << "";
        // "FRA" is found in the city Frankfurt and in the country France, whatever the case.
        // Nothing in the Amsterdam or New York nodes contains it.
        QTest::newRow("all, searched by country and city")
            << int(All) << "FRA" << QStringList{"de-fra", "fr-par"} << "";
        QTest::newRow("all, nothing matches") << int(All) << "zz" << QStringList{} << "No servers found";
        // No node matches "zz", so a tab that applied the search would be empty.
        QTest::newRow("favourites in catalogue order, whatever the search")
            << int(Favorites) << "zz" << QStringList{"nl-dip", "us-nyc"} << "";
        QTest::newRow("recent") << int(Recent) << "zz" << QStringList{"fr-par"} << "";
    }
    void tabsListTheirNodesOrSayWhyNot() {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QFETCH(QString, emptyText);
        open();
        // The tab is chosen before the search is typed, so the later check of the tab also shows
        // that typing does not switch it.
        vm_->selectTab(tab);
        vm_->search(query);
        QCOMPARE(vm_->tab(), tab);
        QCOMPARE(rowIds(*vm_->nodes()), rows);
        QCOMPARE(vm_->emptyText(), emptyText);
    }

    void emptyTabsSayWhatIsMissing_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("all") << int(All) << "No servers found";
        QTest::newRow("favourites") << int(Favorites) << "No servers found";
        QTest::newRow("recent") << int(Recent) << "No recent connections";
    }
    void emptyTabsSayWhatIsMissing() {
        QFETCH(int, tab);
        QFETCH(QString, emptyText);
        // These are optionals: reset() leaves no value at all, which differs from an empty list.
        // The favourite ids stay in place, so the favourites tab is empty because no node is left
        // for them to match.
        repository_->nodes.reset();
        repository_->dedicated.reset();
        repository_->recents.reset();
        open();
        vm_->selectTab(tab);
        QCOMPARE(vm_->nodes()->rowCount(), 0);
        // The load must have come to an end even though it brought nothing, otherwise the tab
        // would show progress in place of its text.
        QVERIFY(!vm_->loading());
        QCOMPARE(vm_->emptyText(), emptyText);
    }

    void onlyTheRecentTabDoesNotWaitForTheCatalogue() {
        // Holds the catalogue load back until the gate is set further down, so the loading state
        // can be looked at for as long as needed.
        repository_->gate = std::make_shared<SharedResult<bool>>();
        open();
        QVERIFY(vm_->loading());
        // No text while loading: "No servers found" would be a claim made too early.
        QCOMPARE(vm_->emptyText(), QString());
        vm_->selectTab(Favorites);
        QVERIFY(vm_->loading());
        vm_->selectTab(Recent);
        QVERIFY(!vm_->loading());
        // Created after the tab switches, so the signals counted come from the load finishing and
        // not from selectTab().
        QSignalSpy list(vm_.get(), &LocationViewModel::listChanged);
        repository_->gate->set(true);
        // Retries while the event loop runs, since the rows may arrive a turn later than the gate
        // opens.
        QTRY_COMPARE(rowIds(*vm_->nodes()), QStringList{"fr-par"});
        QVERIFY(list.count() > 0);
        vm_->selectTab(All);
        QVERIFY(!vm_->loading());
        // The dedicated node and the three of the catalogue.
        QCOMPARE(vm_->nodes()->rowCount(), 4);
    }

    // The search is kept in the controller even while a tab that ignores it is showing. The
    // favourites stay as they are, and the text takes effect on changing to the full list, where
    // "paris" leaves fr-par.
    void typingOnTheFavouritesTabKeepsThatTab() {
        open();
        vm_->selectTab(Favorites);
        // Created after the switch to the favourites, so that change is not counted.
        QSignalSpy tabs(vm_.get(), &LocationViewModel::tabChanged);
        vm_->search("paris");
        QCOMPARE(vm_->searchText(), QString("paris"));
        QCOMPARE(cubit_->state().query, QString("paris"));
        QCOMPARE(vm_->tab(), int(Favorites));
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(rowIds(*vm_->nodes()), QStringList({"nl-dip", "us-nyc"}));
        vm_->selectTab(All);
        QCOMPARE(rowIds(*vm_->nodes()), QStringList{"fr-par"});
    }

    void clearingTheSearchShowsEverythingAgain() {
        open();
        vm_->search("ger");
        QCOMPARE(rowIds(*vm_->nodes()), QStringList{"de-fra"});
        // Created after the typing, so the one signal expected below belongs to clearSearch(). The
        // text must be emptied in the view model and in the controller's state, since the latter
        // is what filters the list.
        QSignalSpy text(vm_.get(), &LocationViewModel::searchTextChanged);
        vm_->clearSearch();
        QCOMPARE(text.count(), 1);
        QCOMPARE(vm_->searchText(), QString());
        QCOMPARE(cubit_->state().query, QString());
        QCOMPARE(vm_->nodes()->rowCount(), 4);
    }

    // 3 and -1 lie just outside either end of the valid range 0 to 2. The test starts on the last
    // tab so that a fallback to the first one would be noticed.
    void outOfRangeTabsAreIgnored() {
        open();
        vm_->selectTab(Recent);
        vm_->selectTab(3);
        vm_->selectTab(-1);
        QCOMPARE(vm_->tab(), int(Recent));
    }

    void pickingConnectsToTheNodeRemembersItAndGoesHome_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("recents");
        // New York is not among the stored recents, so it is put in front of fr-par. The expected
        // request has the form built in open(): id, protocol, then who chooses the node.
        QTest::newRow("stealth node from all") << int(All) << "us-nyc"
                                               << "[Location] pick node=Node us-nyc id=us-nyc proto=nembra"
                                               << "us-nyc nembra pinned" << QStringList{"us-nyc", "fr-par"};
        QTest::newRow("favourite") << int(Favorites) << "nl-dip"
                                   << "[Location] pick node=Node nl-dip id=nl-dip proto=vless_reality"
                                   << "nl-dip vless_reality pinned" << QStringList{"nl-dip", "fr-par"};
        // The node is already in the recents, so it must not be listed twice. The stored recent
        // was built without a protocol, yet the request has to carry vless_reality.
        QTest::newRow("the recent node stays first")
            << int(Recent) << "fr-par"
            << "[Location] pick node=Node fr-par id=fr-par proto=vless_reality"
            << "fr-par vless_reality pinned" << QStringList{"fr-par"};
    }
    void pickingConnectsToTheNodeRemembersItAndGoesHome() {
        QFETCH(int, tab);
        QFETCH(QString, id);
        QFETCH(QString, logged);
        QFETCH(QString, sent);
        QFETCH(QStringList, recents);
        open();
        vm_->selectTab(tab);
        // Has to come before the pick: Qt Test then expects exactly this info message, and the
        // test fails if it is not logged.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(logged));
        vm_->pick(id);
        // Compared at once, without waiting: the request and the way home must both happen during
        // pick() itself.
        QCOMPARE(connects_, QStringList{sent});
        QCOMPARE(navigator_.visited(), QStringList{"back /home"});
        // Saving to the recents may finish on a later turn of the event loop, hence the retry.
        QTRY_COMPARE(repository_->saved, QStringList{id});
        vm_->selectTab(Recent);
        QTRY_COMPARE(rowIds(*vm_->nodes()), recents);
    }

    void pickingFromRecentMovesThatNodeToTheTop() {
        repository_->recents = QList<VpnNode>{kParis, kFrankfurt, kNewYork};
        open();
        vm_->selectTab(Recent);
        // The list changes from fr-par, de-fra, us-nyc to us-nyc, fr-par, de-fra without a model
        // reset, which would make a view drop its rows and build them anew.
        QSignalSpy resets(vm_->nodes(), &QAbstractItemModel::modelReset);
        vm_->pick("us-nyc");
        QTRY_COMPARE(rowIds(*vm_->nodes()), QStringList({"us-nyc", "fr-par", "de-fra"}));
        QCOMPARE(resets.count(), 0);
    }

    // The first pick settles where the screen goes. The second pick, the smart pick and the back
    // control that follow must add neither a request nor a second navigation.
    void aSecondTapWhileLeavingDoesNothing() {
        open();
        vm_->pick("de-fra");
        vm_->pick("fr-par");
        vm_->pickSmart();
        vm_->back();
        QCOMPARE(connects_, QStringList{"de-fra vless_reality pinned"});
        QCOMPARE(navigator_.visited(), QStringList{"back /home"});
    }

    // The node exists in the catalogue, but the search leaves de-fra as the one row. An id is
    // looked up among the rows shown, so this pick sends nothing and the screen stays.
    void aNodeNoRowShowsIsNotPicked() {
        open();
        vm_->search("ger");
        vm_->pick("us-nyc");
        QVERIFY(connects_.isEmpty());
        QVERIFY(navigator_.visited().isEmpty());
    }

    void theStarTogglesWithoutPicking() {
        open();
        NodeTileModel& rows = *vm_->nodes();
        // Row 2 is fr-par, after nl-dip and de-fra. This plain index is used again after the
        // toggle, which relies on the rows keeping their places.
        const QModelIndex paris = rows.index(2);
        QVERIFY(!paris.data(NodeTileModel::FavoriteRole).toBool());
        vm_->toggleFavorite("fr-par");
        // The star changes at once, while the repository's record of the toggle is waited for on
        // the next line.
        QVERIFY(paris.data(NodeTileModel::FavoriteRole).toBool());
        QTRY_COMPARE(repository_->toggled, QStringList{"fr-par"});
        QVERIFY(connects_.isEmpty());
        QVERIFY(navigator_.visited().isEmpty());
        QVERIFY(repository_->saved.isEmpty());
    }

    void unstarringOnTheFavouritesTabRemovesOnlyThatRow() {
        open();
        vm_->selectTab(Favorites);
        QSignalSpy resets(vm_->nodes(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(vm_->nodes(), &QAbstractItemModel::rowsRemoved);
        vm_->toggleFavorite("nl-dip");
        QCOMPARE(rowIds(*vm_->nodes()), QStringList{"us-nyc"});
        // One signal for one row: nl-dip goes and us-nyc stays as it was. Removing the second
        // favourite then empties the tab and brings up its text.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(resets.count(), 0);
        vm_->toggleFavorite("us-nyc");
        QCOMPARE(vm_->emptyText(), QString("No servers found"));
    }

    void theSmartPickCardSuggestsTheFastestNode_data() {
        QTest::addColumn<QList<VpnNode>>("catalogue");
        QTest::addColumn<std::optional<VpnNode>>("recommended");
        QTest::addColumn<Pings>("pings");
        QTest::addColumn<QString>("location");
        const std::optional<VpnNode> none;
        // Tokyo is not in the catalogue, so it can reach the card through the recommendation
        // alone.
        const std::optional<VpnNode> recommended = node("jp-tyo", "Japan", "Tokyo");
        const QList<VpnNode> catalogue{kFrankfurt, kParis, kNewYork};
        // 31 ms beats 80 ms, and the failed New York probe is passed over. The recommended node is
        // present too but must not win against a measured one.
        QTest::newRow("fastest answer")
            << catalogue << recommended << Pings{{"de-fra", 80}, {"fr-par", 31}, {"us-nyc", std::nullopt}}
            << "France, Paris";
        QTest::newRow("all probes failed: the recommended node")
            << catalogue << recommended
            << Pings{{"de-fra", std::nullopt}, {"fr-par", std::nullopt}, {"us-nyc", std::nullopt}}
            << "Japan, Tokyo";
        QTest::newRow("all probes failed, nothing recommended: the first node")
            << catalogue << none
            << Pings{{"de-fra", std::nullopt}, {"fr-par", std::nullopt}, {"us-nyc", std::nullopt}}
            << "Germany, Frankfurt";
        // An empty location stands for "no card expected" in the test body.
        QTest::newRow("empty catalogue: no card") << QList<VpnNode>() << none << Pings() << "";
    }
    void theSmartPickCardSuggestsTheFastestNode() {
        QFETCH(QList<VpnNode>, catalogue);
        QFETCH(std::optional<VpnNode>, recommended);
        QFETCH(Pings, pings);
        QFETCH(QString, location);
        // Without this the dedicated node would be first in the list, and the last fallback would
        // name Amsterdam in place of Frankfurt.
        repository_->dedicated = QList<VpnNode>();
        repository_->nodes = catalogue;
        repository_->recommended = recommended;
        open();
        // The latencies are delivered after the screen is open, so the card has to follow them one
        // by one. The hostname is rebuilt from the id in the same way as node() builds it.
        for (auto ping = pings.cbegin(); ping != pings.cend(); ++ping)
            probes_->finish("host-" + ping.key(), ping.value());
        QCOMPARE(vm_->smartPickShown(), !location.isEmpty());
        QCOMPARE(vm_->smartPickLocation(), location);
        if (vm_->smartPickShown()) {
            // Each node the card can name here was made by node() with 100 connections, so text,
            // colour and bar share one expected load: "20%", green and 0.2.
            QCOMPARE(vm_->smartPickLoadText(), QString("20%"));
            QCOMPARE(vm_->smartPickLoadColor(), QColor(0x10, 0xB9, 0x81));
            QCOMPARE(vm_->smartPickLoadFraction(), 0.2);
        }
    }

    // The card is worked out again only when a latency could change the choice; it must still name the
    // node the whole list would.
    void theSmartPickFollowsEveryLatency() {
        repository_->dedicated = QList<VpnNode>();
        // None of the nodes has a city, so the card's location is the country name alone. The
        // order matters as well, since it decides between equal latencies.
        repository_->nodes =
            QList<VpnNode>{node("at", "Austria", std::nullopt), node("be", "Belgium", std::nullopt),
                           node("ch", "Switzerland", std::nullopt), node("dk", "Denmark", std::nullopt),
                           node("ee", "Estonia", std::nullopt)};
        open();
        QCOMPARE(vm_->smartPickLocation(), QString("Austria"));
        // Switzerland leads with 50 ms and Austria's 80 ms changes nothing. Estonia ties at 50 but
        // stands later in the list, so Switzerland stays. Belgium also ties but stands earlier, so
        // it takes over. Denmark's failed probe leaves it there.
        const struct {
            const char* node;
            std::optional<qint64> ping;
            const char* fastest;
        } steps[] = {
            {"ch", 50, "Switzerland"}, {"at", 80, "Switzerland"},       {"ee", 50, "Switzerland"},
            {"be", 50, "Belgium"},     {"dk", std::nullopt, "Belgium"},
        };
        for (const auto& step : steps) {
            probes_->finish(QString("host-") + step.node, step.ping);
            QCOMPARE(vm_->smartPickLocation(), QString(step.fastest));
            // Works the choice out afresh from the whole list and compares it with the card, so a
            // shortcut in the updates cannot drift from the full result.
            QCOMPARE(vm_->smartPickLocation(), SmartPickCard::from(cubit_->state().fastest())->location());
        }
        // Measured again, the fastest node has become the slowest.
        probes_->finish("host-be", 400);
        // Measures again and waits for the end. Belgium is now at 400 ms, and of the two nodes at
        // 50 ms Switzerland stands before Estonia.
        await(cubit_->measurePings());
        QCOMPARE(vm_->smartPickLocation(), QString("Switzerland"));
    }

    // The suggestion on the card is not what gets sent: the request has no id and no protocol,
    // both recorded as "-", and the flag asks the backend to choose. As no particular node was
    // picked, nothing is saved to the recents.
    void theSmartPickLetsTheBackendChoose() {
        open();
        QVERIFY(vm_->smartPickShown());
        vm_->pickSmart();
        QCOMPARE(connects_, QStringList{"- - backend chooses"});
        QCOMPARE(navigator_.visited(), QStringList{"back /home"});
        QVERIFY(repository_->saved.isEmpty());
    }

    void theBackControlGoesHome() {
        open();
        vm_->back();
        QCOMPARE(navigator_.visited(), QStringList{"back /home"});
        QVERIFY(connects_.isEmpty());
    }

    void latenciesUpdateTheirRowsWhereTheyStand() {
        // The dedicated node listed again in the catalogue: one node, two rows.
        repository_->nodes = QList<VpnNode>{kFrankfurt, kDedicated, kParis};
        // The rows are now nl-dip, de-fra, nl-dip, fr-par, so Paris is row 3 and the dedicated
        // node holds rows 0 and 2.
        open();
        NodeTileModel& rows = *vm_->nodes();
        // Listens to the model's signals for the rest of the test and reports a test failure if
        // they break the item model contract.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy card(vm_.get(), &LocationViewModel::smartPickChanged);
        // A persistent index follows its row when rows move, so finding it at row 3 at the end
        // shows that Paris did not shift.
        const QPersistentModelIndex paris = rows.index(3);
        QVERIFY(paris.data(NodeTileModel::ProbingRole).toBool());

        probes_->finish("host-fr-par", 42);
        // One probe answer gives one dataChanged, and its first argument, the top left index, is
        // the Paris row.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>(), QModelIndex(paris));
        QCOMPARE(paris.data(NodeTileModel::LatencyTextRole).toString(), QString("42 ms"));
        QVERIFY(!paris.data(NodeTileModel::ProbingRole).toBool());
        QCOMPARE(vm_->smartPickLocation(), QString("France, Paris"));
        // Until now no latency was known and the card named the first node, so this answer changes
        // it once.
        QCOMPARE(card.count(), 1);

        probes_->finish("host-nl-dip", 300);
        // Both rows of the dedicated node are updated, each with a signal of its own: one from
        // before plus two makes three.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(rows.index(0).data(NodeTileModel::LatencyTextRole).toString(), QString("300 ms"));
        QCOMPARE(rows.index(2).data(NodeTileModel::LatencyTextRole).toString(), QString("300 ms"));
        // Paris stays the fastest: the card does not redraw.
        QCOMPARE(card.count(), 1);

        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(paris.row(), 3);
    }

    void recentRowsShowTheCataloguesLatency() {
        open();
        // The stored recent has no hostname to probe, so its row starts with a dash and is not
        // shown as probing. Once the catalogue's node with the same id has answered, the recent
        // row takes over its 12 ms.
        vm_->selectTab(Recent);
        const QModelIndex paris = vm_->nodes()->index(0);
        QVERIFY(!paris.data(NodeTileModel::ProbingRole).toBool());
        QCOMPARE(paris.data(NodeTileModel::LatencyTextRole).toString(), QString("—"));
        probes_->finish("host-fr-par", 12);
        QCOMPARE(paris.data(NodeTileModel::LatencyTextRole).toString(), QString("12 ms"));
    }

    // Closing the view model closes the controller too. A probe that answers afterwards must not
    // change the rows, which can still be read, and picking, the smart pick and going back must
    // have no effect.
    void closingClosesTheControllerAndStopsTheScreen() {
        open();
        vm_->close();
        QVERIFY(cubit_->isClosed());
        probes_->finish("host-fr-par", 42);
        // Row 2 is fr-par, the node whose late answer was just delivered; it keeps the dash.
        QCOMPARE(vm_->nodes()->index(2).data(NodeTileModel::LatencyTextRole).toString(), QString("—"));
        vm_->pick("fr-par");
        vm_->pickSmart();
        vm_->back();
        QVERIFY(connects_.isEmpty());
        QVERIFY(navigator_.visited().isEmpty());
    }

private:
    // As the route does: a controller of the screen's own, already loading when the view model is made.
    void open() {
        cubit_ = std::make_shared<ServerListCubit>(repository_, probes_->probe());
        // Loading starts before the view model exists, so the view model must take up the state it
        // finds and not wait for a first change. Many tests compare rows straight after open(), so
        // without a gate the fakes must have answered by the time it returns.
        cubit_->load();
        vm_ = std::make_unique<LocationViewModel>(
            cubit_,
            [this](std::optional<QString> id, std::optional<QString> protocol, bool autoChoose) {
                // Writes each request as one string that is easy to compare, with "-" for a
                // missing id or protocol: "us-nyc nembra pinned" for a picked node, "- - backend
                // chooses" for the smart pick.
                connects_ << QString("%1 %2 %3")
                                 .arg(id.value_or("-"), protocol.value_or("-"),
                                      autoChoose ? "backend chooses" : "pinned");
            },
            navigator_.navigator());
    }

    // Shared because the controller holds it as well. Tests change its fields before open() and
    // read what was saved or toggled afterwards.
    std::shared_ptr<FakeVpnRepository> repository_;
    std::unique_ptr<FakeProbes> probes_;
    std::shared_ptr<ServerListCubit> cubit_;
    std::unique_ptr<LocationViewModel> vm_;
    RecordingNavigator navigator_;
    // Filled by the callback given to the view model in open(), one entry per request, so an empty
    // list means that no connection was asked for.
    QStringList connects_;
};

QTEST_GUILESS_MAIN(LocationViewModelTest)
#include "LocationViewModelTest.moc"
