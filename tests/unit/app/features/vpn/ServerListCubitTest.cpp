// The location screen's controller over a stand-in repository and stand-in probes that finish when the
// test says: what load fetches and emits, probe results merged one by one in the order they finish, a
// closed or destroyed controller, favourites, recents, search, and the fastest and filtered choices.
#include "features/vpn/application/ServerListCubit.h"

#include "Await.h"
#include "FakeProbes.h"
#include "FakeVpnRepository.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

using Pings = QMap<QString, std::optional<qint64>>;

// Builds a node whose hostname decides whether it is probed: with none, or with an empty one, no
// probe is started for it. An empty name becomes "Node <id>", and the port is fixed, so a probe of
// host "host-a" is recorded as "host-a:9443".
VpnNode node(const QString& id, std::optional<QString> host = std::nullopt, const QString& name = {},
             const QString& countryName = "Germany", std::optional<QString> city = std::nullopt) {
    return VpnNode({.id = id,
                    .name = name.isEmpty() ? "Node " + id : name,
                    .country = "DE",
                    .countryName = countryName,
                    .city = std::move(city),
                    .hostname = std::move(host),
                    .port = 9443});
}

// Reduces nodes to their ids with order and repeats kept, so a comparison also catches a wrong
// order or a lost duplicate.
QStringList idsOf(const QList<VpnNode>& nodes) {
    QStringList ids;
    for (const VpnNode& node : nodes)
        ids << node.id();
    return ids;
}

} // namespace

// Lets the data tables below carry these types in their columns. The alias is needed because the
// comma inside the map's type would split the macro's argument in two.
Q_DECLARE_METATYPE(Pings)
Q_DECLARE_METATYPE(std::optional<VpnNode>)

class ServerListCubitTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so no state carries over from one to the
    // next. Recording starts after construction, so states_ holds only what is emitted later; a
    // plain load adds two entries, Loading and then Loaded.
    void init() {
        repository_ = std::make_shared<FakeVpnRepository>();
        probes_ = std::make_unique<FakeProbes>();
        cubit_ = std::make_unique<ServerListCubit>(repository_, probes_->probe());
        states_.clear();
        connect(cubit_.get(), &ServerListCubit::stateChanged, this,
                [this](const ServerListState& state) { states_ << state; });
    }

    void loadFetchesEverythingAtOnceAndEmitsOneLoadedState() {
        const VpnNode recommended = node("rec");
        repository_->dedicated = QList<VpnNode>{node("dip")};
        repository_->nodes = QList<VpnNode>{node("a"), node("dip")};
        repository_->recents = QList<VpnNode>{node("r")};
        repository_->favorites = QStringList{"a", "a", "x"};
        repository_->recommended = recommended;
        // Holds the repository's answers back until the test opens it, which makes the moment
        // between starting the fetches and receiving them observable.
        repository_->gate = std::make_shared<SharedResult<bool>>();

        auto loading = cubit_->load();
        // All five fetches have begun while none can finish. A load that waited for one before
        // starting the next would not reach five here.
        QCOMPARE(repository_->started, 5);
        QCOMPARE(states_.size(), 1);
        QCOMPARE(states_[0].status, ServerListStatus::Loading);

        repository_->gate->set(true);
        await(std::move(loading));
        QCOMPARE(states_.size(), 2);
        const ServerListState& loaded = states_[1];
        QCOMPARE(loaded.status, ServerListStatus::Loaded);
        // Dedicated nodes come first, then the catalogue, and a node in both is not merged:
        // {"dip"} followed by {"a", "dip"} gives three entries. The favourites do collapse into a
        // set, and "x" stays in it although no node has that id.
        QCOMPARE(idsOf(loaded.nodes), QStringList({"dip", "a", "dip"}));
        QCOMPARE(idsOf(loaded.recents), QStringList({"r"}));
        QCOMPARE(loaded.favorites, QSet<QString>({"a", "x"}));
        QCOMPARE(loaded.recommended, recommended);
        QCOMPARE(loaded.query, QString());
        QCOMPARE(loaded.pings, Pings());
    }

    // A part that could not be fetched is an empty optional here. Comparing against a default
    // state with only the status changed shows that such a part leaves nothing else behind and
    // still ends in Loaded.
    void failedPartsLoadAsEmpty() {
        repository_->nodes.reset();
        repository_->dedicated.reset();
        repository_->recents.reset();
        repository_->favorites.reset();
        await(cubit_->load());
        QCOMPARE(states_.size(), 2);
        ServerListState expected;
        expected.status = ServerListStatus::Loaded;
        QCOMPARE(cubit_->state(), expected);
    }

    void probesMergeOneByOneInTheOrderTheyFinish() {
        // Only "a" and "b" have a host to measure; "cached" has no hostname and "empty" has a
        // blank one, so both are passed over.
        repository_->nodes =
            QList<VpnNode>{node("a", "host-a"), node("cached"), node("empty", ""), node("b", "host-b")};
        await(cubit_->load());
        QCOMPARE(probes_->started, QStringList({"host-a:9443", "host-b:9443"}));
        // The load has completed although both probes are still open: it starts them but does not
        // wait for them.
        QCOMPARE(states_.size(), 2);
        QSignalSpy latencies(cubit_.get(), &ServerListCubit::latencyChanged);

        // A failed probe is stored as an entry without a value, which differs from a node that has
        // no entry because it was not measured.
        probes_->finish("host-b", std::nullopt);
        QCOMPARE(states_.size(), 3);
        QCOMPARE(states_.last().pings, Pings({{"b", std::nullopt}}));
        probes_->finish("host-a", 35);
        QCOMPARE(states_.size(), 4);
        QCOMPARE(states_.last().pings, Pings({{"b", std::nullopt}, {"a", 35}}));
        QCOMPARE(cubit_->fastest()->id(), QString("a"));
        // Each changed result names its node once, in the order of finishing, so "b" comes before
        // "a" although "a" is first in the list.
        QCOMPARE(latencies, QList<QList<QVariant>>({{"b"}, {"a"}}));

        // Measured again with the same results: no new state, no latency named.
        await(cubit_->measurePings());
        QCOMPARE(states_.size(), 4);
        QCOMPARE(latencies.count(), 2);
    }

    void measuringWaitsForEveryProbe() {
        repository_->nodes = QList<VpnNode>{node("a", "host-a"), node("b", "host-b")};
        await(cubit_->load());
        // The load's own probes are still open at this point, so this measurement overlaps them.
        // Its future becomes ready only once both hosts have answered, and a failure counts as an
        // answer.
        auto measuring = cubit_->measurePings();
        probes_->finish("host-a", 5);
        QVERIFY(!measuring.isReady());
        probes_->finish("host-b", std::nullopt);
        await(std::move(measuring));
        QCOMPARE(cubit_->state().pings, Pings({{"a", 5}, {"b", std::nullopt}}));
    }

    void closedControllerDropsLateResults() {
        repository_->nodes = QList<VpnNode>{node("a", "host-a")};
        await(cubit_->load());
        const ServerListState before = cubit_->state();
        cubit_->close();
        probes_->finish("host-a", 12);
        // After closing, a direct call is ignored just like a late probe: the query stays empty
        // and nothing is emitted.
        cubit_->search("ger");
        QCOMPARE(cubit_->state(), before);
        QCOMPARE(states_.size(), 2);
    }

    void destroyedControllerLetsProbesAndCallsFinishUnseen() {
        repository_->nodes = QList<VpnNode>{node("a", "host-a")};
        await(cubit_->load());
        // Set only after the load, which would otherwise be held up by it as well.
        repository_->gate = std::make_shared<SharedResult<bool>>();
        auto saving = cubit_->saveRecent(node("a"));
        // Both a probe and a save are in flight when the controller goes. The save must still
        // reach the repository and its future must still complete, without touching the destroyed
        // object.
        cubit_.reset();
        probes_->finish("host-a", 12);
        repository_->gate->set(true);
        await(std::move(saving));
        QCOMPARE(repository_->saved, QStringList({"a"}));
        QCOMPARE(states_.size(), 2);
    }

    void favouriteShowsAtOnceAndStaysWhenStorageFails() {
        await(cubit_->load());
        repository_->storageFails = true;
        repository_->gate = std::make_shared<SharedResult<bool>>();
        auto toggling = cubit_->toggleFavorite("a");
        // The gate is still shut, so the favourite is shown before storage has answered.
        QVERIFY(cubit_->state().isFavorite("a"));
        repository_->gate->set(true);
        await(std::move(toggling));
        QVERIFY(cubit_->state().isFavorite("a"));
        // Storage still fails, but the gate is already open, so this call runs straight through.
        // It takes the favourite off again, which shows that the failed first call was not rolled
        // back.
        await(cubit_->toggleFavorite("a"));
        QVERIFY(!cubit_->state().isFavorite("a"));
        QCOMPARE(repository_->toggled, QStringList({"a", "a"}));
    }

    void recentIsStoredThenListedFirstOnce() {
        QList<VpnNode> recents;
        for (int i = 0; i < 10; ++i)
            recents << node("r" + QString::number(i));
        repository_->recents = recents;
        await(cubit_->load());
        repository_->gate = std::make_shared<SharedResult<bool>>();
        auto saving = cubit_->saveRecent(node("r5"));
        // Unlike a favourite, a recent is not shown early: the list stays as it was until the save
        // has finished.
        QCOMPARE(idsOf(cubit_->state().recents), idsOf(recents));
        repository_->gate->set(true);
        await(std::move(saving));
        // "r5" was already listed, so it moves to the front and the length stays ten. The new node
        // below makes eleven, so the last one, "r9", drops off.
        QCOMPARE(idsOf(cubit_->state().recents),
                 QStringList({"r5", "r0", "r1", "r2", "r3", "r4", "r6", "r7", "r8", "r9"}));
        await(cubit_->saveRecent(node("new")));
        QCOMPARE(idsOf(cubit_->state().recents),
                 QStringList({"new", "r5", "r0", "r1", "r2", "r3", "r4", "r6", "r7", "r8"}));
        QCOMPARE(repository_->saved, QStringList({"r5", "new"}));
    }

    void anEqualStateIsNotEmitted() {
        cubit_->search("ger");
        cubit_->search("ger");
        QCOMPARE(states_.size(), 1);
        QCOMPARE(states_[0].query, QString("ger"));
    }

    // Rows for the look through the whole list, on a state built by hand without a controller. In
    // the first row "dip" has no ping and is skipped, and of "a" and "b" at 35 the one listed
    // earlier wins.
    void fastest_data() {
        QTest::addColumn<QList<VpnNode>>("nodes");
        QTest::addColumn<Pings>("pings");
        QTest::addColumn<std::optional<VpnNode>>("recommended");
        QTest::addColumn<QString>("expected");
        const QList<VpnNode> three{node("dip"), node("a"), node("b")};
        QTest::newRow("tie goes to the earlier node")
            << three << Pings{{"b", 35}, {"a", 35}} << std::optional(node("rec")) << "a";
        QTest::newRow("lowest wins") << three << Pings{{"dip", 40}, {"b", 8}} << std::optional<VpnNode>()
                                     << "b";
        QTest::newRow("failed probes skipped")
            << three << Pings{{"dip", std::nullopt}, {"b", 60}} << std::optional<VpnNode>() << "b";
        QTest::newRow("all failed: recommended even outside the list")
            << three << Pings{{"dip", std::nullopt}, {"a", std::nullopt}} << std::optional(node("rec"))
            << "rec";
        QTest::newRow("a ping of 2^30 or more does not count")
            << three << Pings{{"a", qint64(1) << 30}} << std::optional(node("rec")) << "rec";
        QTest::newRow("just below 2^30 counts")
            << three << Pings{{"a", (qint64(1) << 30) - 1}} << std::optional(node("rec")) << "a";
        QTest::newRow("a ping of a node not listed is ignored")
            << three << Pings{{"gone", 1}} << std::optional<VpnNode>() << "dip";
        QTest::newRow("no pings, no recommendation: first node")
            << three << Pings() << std::optional<VpnNode>() << "dip";
        // With no nodes there is no choice at all; the test turns the missing node into an empty
        // id to compare it.
        QTest::newRow("nothing at all") << QList<VpnNode>() << Pings() << std::optional<VpnNode>() << "";
    }
    void fastest() {
        QFETCH(QList<VpnNode>, nodes);
        QFETCH(Pings, pings);
        QFETCH(std::optional<VpnNode>, recommended);
        QFETCH(QString, expected);
        const ServerListState state =
            ServerListState().copyWith({.nodes = nodes, .recommended = recommended, .pings = pings});
        const std::optional<VpnNode> fastest = state.fastest();
        QCOMPARE(fastest ? fastest->id() : QString(), expected);
    }

    // The controller keeps its choice as each result arrives instead of looking through the list; after
    // every step it must name the node a look through the whole list does. A step is "<id> <ms>",
    // "<id> failed", or "reload <ids>" (the catalogue again, in that order); a result for a node that
    // has one already is a second measurement.
    void fastestFollowsEveryResult_data() {
        QTest::addColumn<QStringList>("catalogue");
        QTest::addColumn<bool>("recommended");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        const QStringList abc{"a", "b", "c"};
        const QString atLimit = QString::number(qint64(1) << 30);
        const QString belowLimit = QString::number((qint64(1) << 30) - 1);
        QTest::newRow("slowest first") << abc << true << QStringList{"a 30", "b 20", "c 10"} << "c";
        QTest::newRow("ties go to the earlier node, in whatever order they come")
            << abc << true << QStringList{"c 30", "b 30", "a 30"} << "a";
        QTest::newRow("the fastest getting worse hands over to the next")
            << abc << true << QStringList{"a 10", "b 20", "c 20", "a 50"} << "b";
        // At 15 "a" is slower than before but still ahead of "b" at 20, so a worse result alone
        // must not cost a node its place.
        QTest::newRow("the fastest getting worse stays the fastest")
            << abc << true << QStringList{"a 10", "b 20", "a 15"} << "a";
        QTest::newRow("a slower node getting faster overtakes")
            << abc << true << QStringList{"a 10", "c 20", "c 5"} << "c";
        QTest::newRow("the fastest failing when measured again")
            << abc << true << QStringList{"a 10", "b 20", "a failed"} << "b";
        QTest::newRow("every probe failed: the recommended node")
            << abc << true << QStringList{"b 20", "a failed", "b failed", "c failed"} << "rec";
        QTest::newRow("no latencies, nothing recommended: the first node")
            << abc << false << QStringList{"c failed", "b failed"} << "a";
        // First "a" at the limit is ignored, then "b" one below it leads, then "b" reaches the
        // limit and stops counting. No usable ping is left, so the recommended node is named.
        QTest::newRow("2^30 or more does not count, also when measured again")
            << abc << true << QStringList{"a " + atLimit, "b " + belowLimit, "b " + atLimit} << "rec";
        QTest::newRow("a node listed twice counts where it comes first")
            << QStringList{"dip", "a", "dip"} << true << QStringList{"a 20", "dip 20"} << "dip";
        // Once "a" is gone, "c" and "b" are level at 20 and "c" now comes first; "b" moving to 25
        // leaves "c" ahead.
        QTest::newRow("a reload that reorders the list and drops the fastest")
            << abc << true << QStringList{"a 10", "b 20", "c 20", "reload c b", "b 25"} << "c";
    }
    void fastestFollowsEveryResult() {
        QFETCH(QStringList, catalogue);
        QFETCH(bool, recommended);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        const auto nodesOf = [](const QStringList& ids) {
            QList<VpnNode> nodes;
            for (const QString& id : ids)
                nodes << node(id, "host-" + id);
            return nodes;
        };
        const auto fastestId = [](const std::optional<VpnNode>& node) {
            return node ? node->id() : QString();
        };
        repository_->nodes = nodesOf(catalogue);
        if (recommended)
            repository_->recommended = node("rec");
        await(cubit_->load());
        QSet<QString> measured;
        for (const QString& step : steps) {
            const QStringList words = step.split(' ');
            if (words[0] == "reload") {
                repository_->nodes = nodesOf(words.mid(1));
                await(cubit_->load());
            } else {
                probes_->finish("host-" + words[0],
                                words[1] == "failed" ? std::nullopt : std::optional(words[1].toLongLong()));
                // The probe started by the load has already delivered, so a second result arrives
                // only through a new measurement. Its future is not awaited, because other hosts
                // may not have finished yet: in the steps "a 10", "b 20", "a 15" node "c" never
                // answers.
                if (measured.contains(words[0]))
                    cubit_->measurePings();
                measured.insert(words[0]);
                QCOMPARE(cubit_->state().pings.value(words[0]),
                         words[1] == "failed" ? std::nullopt : std::optional(words[1].toLongLong()));
            }
            // Checked after every step, since a wrong choice along the way could be corrected by a
            // later result and go unnoticed at the end.
            QCOMPARE(fastestId(cubit_->fastest()), fastestId(cubit_->state().fastest()));
        }
        QCOMPARE(fastestId(cubit_->fastest()), expected);
    }

    void filtered_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty query shows all")
            << "" << QStringList({"de", "gerhard", "fr", "lyon", "ist", "kelvin"});
        QTest::newRow("country name and name, any case") << "GeR" << QStringList({"de", "gerhard"});
        QTest::newRow("city") << "lyo" << QStringList({"lyon"});
        QTest::newRow("substring inside the name") << "ris" << QStringList({"fr"});
        // The query is not trimmed. "Frankfurt" in "Germany" has no space in any field, so "de" is
        // the one node left out.
        QTest::newRow("space is searched as typed")
            << " " << QStringList({"gerhard", "fr", "lyon", "ist", "kelvin"});
        // Lower-casing this capital gives an "i" and a combining dot, so the text grows by a
        // character. Matching must not assume that lengths stay the same.
        QTest::newRow("a capital whose lower case is two characters") << "İSTAN" << QStringList({"ist"});
        QTest::newRow("a sign that lower-cases to a plain letter") << "KEL" << QStringList({"kelvin"});
        QTest::newRow("longer than any field") << "frankfurt am main" << QStringList();
        QTest::newRow("no match") << "zz" << QStringList();
    }
    void filtered() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Each node carries its match in a particular field, and the ids name the rows' expected
        // results. A node added here also belongs in the empty-query row, and in the space row if
        // a searched field contains a space.
        const QList<VpnNode> nodes{
            node("de", {}, "Frankfurt", "Germany"),
            node("gerhard", {}, "Gerhard Hill", "Austria"),
            node("fr", {}, "Paris 1", "France"),
            node("lyon", {}, "Node L", "Belgium", "Lyon"),
            node("ist", {}, "Node I", "Turkey", "İstanbul"),
            node("kelvin", {}, QString::fromUtf8("\u212Aelvin Hall"), "Canada"),
        };
        const ServerListState state = ServerListState().copyWith({.nodes = nodes, .query = query});
        QCOMPARE(idsOf(state.filtered()), expected);
    }

private:
    // Shared with the controller, so a test can change the answers between calls and still read
    // the records after the controller is destroyed.
    std::shared_ptr<FakeVpnRepository> repository_;
    std::unique_ptr<FakeProbes> probes_;
    std::unique_ptr<ServerListCubit> cubit_;
    QList<ServerListState> states_;
};

// Runs with a core application only, as nothing here needs a window or fonts.
QTEST_GUILESS_MAIN(ServerListCubitTest)
#include "ServerListCubitTest.moc"
