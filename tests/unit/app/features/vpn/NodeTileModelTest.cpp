// The location list's rows going from one set of nodes to the next: the rows that stay are kept (their
// persistent indexes follow them), the list is never reset for it, and the model stays consistent for the
// views at every step; a change of latency touches only the rows of that node.
#include "features/vpn/presentation/NodeTileModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow;

namespace {

// The nodes differ in id, name and hostname alone. The hostname matters: without one, a row would
// not read as probing.
VpnNode node(const QString& id) {
    return VpnNode({.id = id,
                    .name = "Node " + id,
                    .country = "DE",
                    .countryName = "Germany",
                    .currentConnections = 100,
                    .hostname = "host-" + id});
}

// An id given twice yields two equal nodes, which is how a test gets one node in two rows.
QList<VpnNode> nodes(const QStringList& ids) {
    QList<VpnNode> list;
    for (const QString& id : ids)
        list << node(id);
    return list;
}

QStringList rowIds(const NodeTileModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row).data(NodeTileModel::IdRole).toString();
    return ids;
}

} // namespace

class NodeTileModelTest : public QObject {
    Q_OBJECT
private slots:
    // Each row of the table is a list before and after. The cases cover removing, inserting and
    // moving rows one at a time and together, as well as the two ends, an empty list on either
    // side.
    void showKeepsTheRowsThatStay_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("narrowed") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"b", "d"};
        QTest::newRow("widened") << QStringList{"b", "d"} << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("moved to the front") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"};
        QTest::newRow("moved to the back") << QStringList{"a", "b", "c"} << QStringList{"b", "c", "a"};
        QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"};
        // a and c go, x and y come, and d passes b. The indexes of b and d must survive all of it.
        QTest::newRow("removed, inserted and moved at once")
            << QStringList{"a", "b", "c", "d"} << QStringList{"d", "x", "b", "y"};
        // Rows cannot be matched by id alone here: both rows of a have to stay, each with its own
        // index, while c is inserted and b ends up last.
        QTest::newRow("an id listed twice") << QStringList{"a", "b", "a"} << QStringList{"a", "a", "c", "b"};
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("filled") << QStringList{} << QStringList{"a", "b"};
        // Showing the same nodes again must not announce any change.
        QTest::newRow("unchanged") << QStringList{"a", "b"} << QStringList{"a", "b"};
    }
    void showKeepsTheRowsThatStay() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        NodeTileModel model;
        // Attached before the first show(), so that filling the empty model is checked as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.show(nodes(before), ServerListState());
        // Taken in row order, so kept[row] belongs to before[row] in the loop at the end.
        QList<QPersistentModelIndex> kept;
        for (int row = 0; row < model.rowCount(); ++row)
            kept << QPersistentModelIndex(model.index(row));
        // The spies start after the first filling, so they count what the second show() does.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.show(nodes(after), ServerListState());

        QCOMPARE(rowIds(model), after);
        QCOMPARE(resets.count(), 0);
        // Nothing shown in a row changed, only where the rows stand.
        QCOMPARE(changes.count(), 0);
        // For a, b, c, d turning into d, x, b, y, the indexes kept for a and c must have become
        // invalid, while the one taken at row 3 must still read d, now at row 0. A model that
        // rewrote its rows in place would list the right ids and still fail here.
        for (int row = 0; row < kept.size(); ++row) {
            const QString id = before[row];
            if (!after.contains(id))
                QVERIFY(!kept[row].isValid());
            else
                QCOMPARE(kept[row].data(NodeTileModel::IdRole).toString(), id);
        }
    }

    void aLatencyChangeTouchesOnlyThatNodesRows() {
        NodeTileModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A dedicated node listed again in the catalogue is one node in two rows.
        const QList<VpnNode> list = nodes({"a", "b", "a", "c"});
        // The state has no latencies yet and the nodes have hostnames, so the rows start out as
        // probing.
        ServerListState state = ServerListState().copyWith({.nodes = list});
        model.show(list, state);
        QVERIFY(model.index(0).data(NodeTileModel::ProbingRole).toBool());
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // Results for both a and c are put in the state, but a alone is named to the model. This
        // shows that the model goes by the ids it is given and does not look for differences
        // itself.
        state.pings.insert("a", 140);
        state.pings.insert("c", std::nullopt);
        model.refreshLatencies({"a"}, state);

        // The rows of a are 0 and 2 with b between them, so each needs its own signal; one range
        // from 0 to 2 would touch b as well.
        QCOMPARE(changes.count(), 2);
        for (const QList<QVariant>& change : changes) {
            const auto changed = change[0].value<QModelIndex>();
            // Top left and bottom right are the same index, so the change covers a single row.
            QCOMPARE(changed, change[1].value<QModelIndex>());
            QCOMPARE(changed.data(NodeTileModel::IdRole).toString(), QString("a"));
            // The third argument lists the changed roles. Latency is among them and the title is
            // not, which spares the views from reading the whole row again.
            QVERIFY(change[2].value<QList<int>>().contains(NodeTileModel::LatencyTextRole));
            QVERIFY(!change[2].value<QList<int>>().contains(NodeTileModel::TitleRole));
        }
        // Row 2 is the second listing of a; 140 ms falls in the amber range.
        QCOMPARE(model.index(2).data(NodeTileModel::LatencyTextRole).toString(), QString("140 ms"));
        QCOMPARE(model.index(2).data(NodeTileModel::LatencyColorRole).value<QColor>(),
                 QColor(0xF5, 0x9E, 0x0B));
        QVERIFY(!model.index(2).data(NodeTileModel::ProbingRole).toBool());
        // c was not named: its row still reads as probing although the state has its result.
        QVERIFY(model.index(3).data(NodeTileModel::ProbingRole).toBool());
    }

    // Reads the row through the role names, which are the names a QML delegate binds to, so
    // renaming a role breaks this test.
    void aRowReadsItsTile() {
        NodeTileModel model;
        // Being dedicated with an address, the node shows the address as its subtitle instead of
        // the city. The load is 3 of 4, which gives 0.75 and "75%". The country code is in lower
        // case and must still give the flag.
        const VpnNode dedicated({.id = "dip",
                                 .name = "Private 1",
                                 .country = "nl",
                                 .countryName = "Netherlands",
                                 .city = "Amsterdam",
                                 .protocol = "nembra",
                                 .currentConnections = 3,
                                 .maxConnections = 4,
                                 .isDedicated = true,
                                 .ipAddress = "203.0.113.7"});
        ServerListState state = ServerListState().copyWith({.nodes = QList<VpnNode>{dedicated}});
        state.favorites = {"dip"};
        model.show(state.nodes, state);
        const QModelIndex row = model.index(0);
        const QHash<int, QByteArray> names = model.roleNames();
        // Looks a role up by its name. For an unknown name key() gives 0, so a misspelt name would
        // read another role instead of stopping the test.
        auto read = [&](const QByteArray& role) { return row.data(names.key(role)); };
        QCOMPARE(read("nodeId").toString(), QString("dip"));
        QCOMPARE(read("flag").toString(), QString("🇳🇱"));
        QCOMPARE(read("title").toString(), QString("Netherlands"));
        QCOMPARE(read("protocolBadge").toString(), QString("Nembra"));
        QCOMPARE(read("dedicated").toBool(), true);
        QCOMPARE(read("subtitle").toString(), QString("203.0.113.7"));
        QCOMPARE(read("subtitleIsAddress").toBool(), true);
        // The node has no hostname, so there is nothing to probe: the row is not waiting, has no
        // latency and shows a dash.
        QCOMPARE(read("probing").toBool(), false);
        QCOMPARE(read("hasLatency").toBool(), false);
        QCOMPARE(read("latencyText").toString(), QString("—"));
        QCOMPARE(read("loadText").toString(), QString("75%"));
        QCOMPARE(read("loadColor").value<QColor>(), QColor(0xF5, 0x9E, 0x0B));
        QCOMPARE(read("loadFraction").toDouble(), 0.75);
        QCOMPARE(read("favorite").toBool(), true);
        // Looks a node up by id among the rows shown; for an id that is not there the result is
        // empty and must be checked before use.
        QCOMPARE(model.node("dip")->ipAddress(), std::optional<QString>("203.0.113.7"));
        QVERIFY(!model.node("elsewhere"));
    }
};

// Runs without a GUI application, which is enough because the model is read directly and no view
// is created.
QTEST_GUILESS_MAIN(NodeTileModelTest)
#include "NodeTileModelTest.moc"
