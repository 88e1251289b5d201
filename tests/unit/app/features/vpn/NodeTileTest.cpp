// A row of the server lists: latency and load ratings at their boundaries, flags from country codes,
// badges, the line under the name and the latency badge while probing, after a failed probe and after an
// answer.
#include "features/vpn/presentation/NodeTile.h"

#include "features/vpn/presentation/CountryFlag.h"
#include "features/vpn/presentation/LocationThresholds.h"

#include <QTest>

using namespace kestrow;

namespace {

// The two greens are different shades on purpose of the check: latency uses one and load the
// other, so swapping the two rating functions fails a row. Amber and red are shared by both
// ratings.
const QColor latencyGreen = QColor::fromRgba(0xFF22C55E);
const QColor loadGreen = QColor::fromRgba(0xFF10B981);
const QColor amber = QColor::fromRgba(0xFFF59E0B);
const QColor red = QColor::fromRgba(0xFFEF4444);

// Returns the open field set rather than a finished VpnNode, so a test can overwrite single
// members before it builds the node. The city is set here, which means a test about a missing city
// has to clear it.
VpnNode::Fields fields(const QString& id) {
    return {.id = id, .name = "Node " + id, .country = "DE", .countryName = "Germany", .city = "Frankfurt"};
}

} // namespace

// Tiles are built straight from a node and a ServerListState and then only read, so no widget or
// event loop is involved. Qt Test runs a slot once per row of the function with the same name plus
// _data, and QFETCH finds a column by its name and exact type.
class NodeTileTest : public QObject {
    Q_OBJECT
private slots:
    // Both sides of each boundary are listed: green up to 119 ms, amber from 120 to 249, red from
    // 250. A comparison that is off by one breaks exactly one row.
    void ratesLatency_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QColor>("color");
        QTest::newRow("0") << qint64(0) << latencyGreen;
        QTest::newRow("119") << qint64(119) << latencyGreen;
        QTest::newRow("120") << qint64(120) << amber;
        QTest::newRow("249") << qint64(249) << amber;
        QTest::newRow("250") << qint64(250) << red;
        QTest::newRow("5000") << qint64(5000) << red;
    }
    void ratesLatency() {
        QFETCH(qint64, ms);
        QFETCH(QColor, color);
        QCOMPARE(LocationThresholds::latencyColor(ms), color);
        QCOMPARE(LocationThresholds::latencyText(ms), QString::number(ms) + " ms");
    }

    // The text is rounded to a whole percent, while the colour follows the exact load, so the two
    // can seem to disagree near a boundary.
    void ratesLoad_data() {
        QTest::addColumn<qint64>("connections");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // Out of 1000, so connections / 10 is the load in percent.
        QTest::newRow("empty") << qint64(0) << "0%" << loadGreen;
        // 499 of 1000 is 49.9 percent: it rounds to "50%" but is still below the amber limit.
        // Rating the rounded number would turn this row amber.
        QTest::newRow("49.9 reads 50 and stays green") << qint64(499) << "50%" << loadGreen;
        QTest::newRow("50.0") << qint64(500) << "50%" << amber;
        // 79.9 percent reads "80%" and stays amber; one more connection in a thousand makes it
        // red.
        QTest::newRow("79.9") << qint64(799) << "80%" << amber;
        QTest::newRow("80.0") << qint64(800) << "80%" << red;
        // 1200 of 1000 would be 120 percent; the text stops at 100.
        QTest::newRow("over capacity") << qint64(1200) << "100%" << red;
    }
    void ratesLoad() {
        QFETCH(qint64, connections);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        VpnNode::Fields loaded = fields("n-1");
        loaded.currentConnections = connections;
        loaded.maxConnections = 1000;
        // The braces after ServerListState matter: with parentheses the whole line would be parsed
        // as the declaration of a function named tile.
        const NodeTile tile(VpnNode(loaded), ServerListState{});
        QCOMPARE(tile.loadText(), text);
        QCOMPARE(tile.loadColor(), color);
    }

    // Two ASCII letters in any case give a flag, which is a pair of regional indicator characters,
    // one for each letter. Everything else falls back to the globe, so the result is never empty
    // in these rows.
    void flags_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("flag");
        QTest::newRow("DE") << "DE"
                            << "🇩🇪";
        QTest::newRow("lower-case de") << "de"
                                       << "🇩🇪";
        QTest::newRow("mixed case Us") << "Us"
                                       << "🇺🇸";
        QTest::newRow("three letters") << "XYZ"
                                       << "🌐";
        QTest::newRow("empty") << ""
                               << "🌐";
        QTest::newRow("one letter") << "D"
                                    << "🌐";
        QTest::newRow("digits") << "12"
                                << "🌐";
        // É is a letter in the Unicode sense, so a general letter test would accept it, yet no
        // regional indicator exists for it.
        QTest::newRow("non-ASCII letter") << "DÉ"
                                          << "🌐";
    }
    void flags() {
        QFETCH(QString, country);
        QFETCH(QString, flag);
        QCOMPARE(CountryFlag::of(country), flag);
    }

    // The two badges are independent: each node sets one property and must show that badge without
    // the other. The dedicated node leaves the protocol at its default, which gives an empty badge
    // text.
    void badgesMarkStealthAndDedicatedNodes() {
        VpnNode::Fields stealth = fields("n-1");
        stealth.protocol = "nembra";
        VpnNode::Fields dedicated = fields("n-2");
        dedicated.isDedicated = true;
        const ServerListState state;

        QCOMPARE(NodeTile(VpnNode(stealth), state).protocolBadge(), "Nembra");
        QVERIFY(!NodeTile(VpnNode(stealth), state).dedicatedBadge());
        QCOMPARE(NodeTile(VpnNode(dedicated), state).protocolBadge(), "");
        QVERIFY(NodeTile(VpnNode(dedicated), state).dedicatedBadge());
    }

    // The address replaces the city only when the node is dedicated and the address is present and
    // not empty; showsAddress tells which of the two the subtitle holds.
    void subtitlePrefersADedicatedAddress_data() {
        QTest::addColumn<bool>("dedicated");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<std::optional<QString>>("city");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("showsAddress");
        // The values are typed as optionals because Qt Test checks the type of each value against
        // its column; a plain QString would not match.
        const std::optional<QString> none;
        const std::optional<QString> address = QString("203.0.113.7");
        const std::optional<QString> city = QString("Frankfurt");
        QTest::newRow("dedicated with address") << true << address << city << "203.0.113.7" << true;
        QTest::newRow("dedicated with empty address")
            << true << std::optional<QString>("") << city << "Frankfurt" << false;
        QTest::newRow("dedicated without address") << true << none << city << "Frankfurt" << false;
        // A shared node may carry an address too, but its line stays with the city.
        QTest::newRow("shared node with address") << false << address << city << "Frankfurt" << false;
        QTest::newRow("neither") << false << none << none << "" << false;
    }
    void subtitlePrefersADedicatedAddress() {
        QFETCH(bool, dedicated);
        QFETCH(std::optional<QString>, address);
        QFETCH(std::optional<QString>, city);
        QFETCH(QString, subtitle);
        QFETCH(bool, showsAddress);
        VpnNode::Fields node = fields("n-1");
        node.isDedicated = dedicated;
        node.ipAddress = address;
        node.city = city;
        const NodeTile tile(VpnNode(node), ServerListState{});
        QCOMPARE(tile.subtitle(), subtitle);
        QCOMPARE(tile.showsAddress(), showsAddress);
    }

    // The probed column decides whether the pings map gets an entry at all, and ping is the value
    // in it. No entry means no result yet, an entry without a value means the probe failed, and a
    // number is the answer.
    void latencyBadgeFollowsTheProbe_data() {
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<std::optional<qint64>>("ping");
        QTest::addColumn<bool>("probing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        const std::optional<QString> host = QString("fra.example.net");
        const std::optional<qint64> none;
        QTest::newRow("probe under way") << host << false << none << true << "—" << QColor();
        QTest::newRow("probe failed") << host << true << none << false << "—" << QColor();
        QTest::newRow("answered") << host << true << std::optional<qint64>(130) << false << "130 ms" << amber;
        // A number is shown even without a host to probe, because the badge reads the map and does
        // not ask where the value came from.
        QTest::newRow("recent entry reads the catalogue's latency")
            << std::optional<QString>() << true << std::optional<qint64>(40) << false << "40 ms"
            << latencyGreen;
        // Without a host no answer can be expected, so the missing entry must not count as a probe
        // under way. An empty host is treated the same in the next row.
        QTest::newRow("nothing to probe")
            << std::optional<QString>() << false << none << false << "—" << QColor();
        QTest::newRow("empty probe address")
            << std::optional<QString>("") << false << none << false << "—" << QColor();
    }
    void latencyBadgeFollowsTheProbe() {
        QFETCH(std::optional<QString>, host);
        QFETCH(bool, probed);
        QFETCH(std::optional<qint64>, ping);
        QFETCH(bool, probing);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        VpnNode::Fields node = fields("n-1");
        node.hostname = host;
        ServerListState state;
        // Skipping the insert is not the same as inserting an empty value: only the first leaves a
        // node with a host in the probing state.
        if (probed)
            state.pings.insert("n-1", ping);
        const NodeTile tile(VpnNode(node), state);
        QCOMPARE(tile.probing(), probing);
        // A missing entry and a failed probe both read as no latency here, so probing() is what
        // tells them apart.
        QCOMPARE(tile.latency(), ping);
        QCOMPARE(tile.latencyText(), text);
        // The dash has no rating, which is expressed by the invalid default QColor.
        QCOMPARE(tile.latencyColor(), color);
    }

    // Favourites are matched by node id, so the same state gives a star to n-2 and none to n-1.
    void starFollowsFavourites() {
        ServerListState state;
        state.favorites = {"n-2"};
        QVERIFY(!NodeTile(VpnNode(fields("n-1")), state).favorite());
        QVERIFY(NodeTile(VpnNode(fields("n-2")), state).favorite());
    }
};

QTEST_GUILESS_MAIN(NodeTileTest)
#include "NodeTileTest.moc"
