// Server nodes and their JSON form: what the backend's node objects decode to, which wrong types refuse
// the whole object, the stored form that leaves out the probe fields, and the derived values.
#include "features/vpn/infrastructure/VpnNodeModel.h"

#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

// Qt Test keeps table cells as QVariant, so these types must be declared before addColumn uses
// them. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The smallest object that decodes: these three fields are required, and the rows for a missing
// id, name or country each leave out one of them.
const json kMinimal = {{"id", "n1"}, {"name", "Frankfurt 1"}, {"country", "DE"}};

// Works on a copy, so kMinimal stays unchanged and calls can be nested to set two fields. Passing
// nullptr stores a JSON null, which is not the same as leaving the key out.
json with(json object, const char* key, json value) {
    object[key] = std::move(value);
    return object;
}

} // namespace

class VpnNodeModelTest : public QObject {
    Q_OBJECT
private slots:
    void minimalObjectTakesTheDefaults() {
        // With no country name given, the code "DE" serves as the name. The other optional fields
        // fall back to fixed values or stay empty.
        const VpnNodeModel node = VpnNodeModel::fromJson(kMinimal);
        QCOMPARE(node.id(), QString("n1"));
        QCOMPARE(node.name(), QString("Frankfurt 1"));
        QCOMPARE(node.countryName(), QString("DE"));
        QCOMPARE(node.city(), std::nullopt);
        QCOMPARE(node.protocol(), QString("vless_reality"));
        QCOMPARE(node.finalScore(), 80.0);
        QCOMPARE(node.currentConnections(), 0);
        QCOMPARE(node.maxConnections(), 500);
        QVERIFY(!node.isFeatured());
        QCOMPARE(node.tags(), std::nullopt);
        QCOMPARE(node.hostname(), std::nullopt);
        QCOMPARE(node.port(), 443);
        QVERIFY(!node.isDedicated());
        QCOMPARE(node.ipAddress(), std::nullopt);
    }

    void fullObjectIsReadAsGiven() {
        // The values checked below all differ from the defaults, so a field that was skipped while
        // reading would be noticed. "publicKey" is not a field of the node and must not cause a
        // refusal.
        const json object = json::parse(R"({"id":"n2","name":"Zurich 1","country":"CH",
            "countryName":"Switzerland","city":"Zurich","protocol":"nembra","finalScore":92.5,
            "currentConnections":96,"maxConnections":800,"isFeatured":true,"tags":["privacy","p2p"],
            "hostname":"zrh.example.net","port":8443,"isDedicated":true,"ipAddress":"192.0.2.7",
            "publicKey":"ignored"})");
        const VpnNodeModel node = VpnNodeModel::fromJson(object);
        QCOMPARE(node.countryName(), QString("Switzerland"));
        QCOMPARE(node.city(), QString("Zurich"));
        QCOMPARE(node.protocol(), QString("nembra"));
        QCOMPARE(node.finalScore(), 92.5);
        QCOMPARE(node.currentConnections(), 96);
        QCOMPARE(node.maxConnections(), 800);
        QVERIFY(node.isFeatured());
        QCOMPARE(node.tags(), QStringList({"privacy", "p2p"}));
        QCOMPARE(node.hostname(), QString("zrh.example.net"));
        QCOMPARE(node.port(), 8443);
        QVERIFY(node.isDedicated());
        QCOMPARE(node.ipAddress(), QString("192.0.2.7"));
    }

    // Every row states all three expected results, even those it does not vary, so a change to one
    // field cannot disturb another unseen.
    void decodingRules_data() {
        QTest::addColumn<json>("object");
        QTest::addColumn<QString>("countryName");
        QTest::addColumn<double>("finalScore");
        QTest::addColumn<std::optional<QString>>("hostname");
        QTest::newRow("null country name shows the code")
            << with(kMinimal, "countryName", nullptr) << "DE" << 80.0 << std::optional<QString>();
        // The score accepts an integer and widens it, 95 to 95.0. The integer fields do not accept
        // the reverse, as the refusal table shows.
        QTest::newRow("integer score")
            << with(kMinimal, "finalScore", 95) << "DE" << 95.0 << std::optional<QString>();
        // hostname() returns the address when there is no host name, so callers get something to
        // probe from a single accessor.
        QTest::newRow("address without host name is probed")
            << with(kMinimal, "ipAddress", "192.0.2.9") << "DE" << 80.0
            << std::optional<QString>("192.0.2.9");
        QTest::newRow("host name wins over address")
            << with(with(kMinimal, "ipAddress", "192.0.2.9"), "hostname", "de.example.net") << "DE" << 80.0
            << std::optional<QString>("de.example.net");
        QTest::newRow("null host name falls back to the address")
            << with(with(kMinimal, "ipAddress", "192.0.2.9"), "hostname", nullptr) << "DE" << 80.0
            << std::optional<QString>("192.0.2.9");
        // Only an absent or null host name falls back to the address. An empty string counts as
        // given and is kept.
        QTest::newRow("empty host name stays empty")
            << with(with(kMinimal, "ipAddress", "192.0.2.9"), "hostname", "") << "DE" << 80.0
            << std::optional<QString>("");
    }
    void decodingRules() {
        QFETCH(json, object);
        QFETCH(QString, countryName);
        QFETCH(double, finalScore);
        QFETCH(std::optional<QString>, hostname);
        const VpnNodeModel node = VpnNodeModel::fromJson(object);
        QCOMPARE(node.countryName(), countryName);
        QCOMPARE(node.finalScore(), finalScore);
        QCOMPARE(node.hostname(), hostname);
    }

    void wrongTypesRefuseTheObject_data() {
        QTest::addColumn<json>("object");
        // The object inside the array is valid, so the refusal comes from the outer type alone.
        QTest::newRow("not an object") << json::array({kMinimal});
        QTest::newRow("id missing") << json{{"name", "x"}, {"country", "DE"}};
        // Null is refused for a required field, while the optional country name and host name
        // above accept it as absent.
        QTest::newRow("id null") << with(kMinimal, "id", nullptr);
        QTest::newRow("id as number") << with(kMinimal, "id", 7);
        QTest::newRow("name missing") << json{{"id", "n1"}, {"country", "DE"}};
        QTest::newRow("country missing") << json{{"id", "n1"}, {"name", "x"}};
        QTest::newRow("country name as number") << with(kMinimal, "countryName", 1);
        QTest::newRow("city as list") << with(kMinimal, "city", json::array({"Berlin"}));
        QTest::newRow("protocol as Boolean") << with(kMinimal, "protocol", true);
        QTest::newRow("score as text") << with(kMinimal, "finalScore", "95");
        QTest::newRow("score as Boolean") << with(kMinimal, "finalScore", true);
        // Even a whole number such as 3.0 is refused for an integer field when the JSON holds it
        // as a float.
        QTest::newRow("connections as float") << with(kMinimal, "currentConnections", 3.0);
        QTest::newRow("capacity as float") << with(kMinimal, "maxConnections", 500.0);
        // 18446744073709551615 is an integer but does not fit a signed 64-bit value; a plain cast
        // would turn it into -1, so the range has to be checked.
        QTest::newRow("capacity beyond 64 bits") << with(kMinimal, "maxConnections", json(UINT64_MAX));
        QTest::newRow("featured as number") << with(kMinimal, "isFeatured", 1);
        QTest::newRow("tags as text") << with(kMinimal, "tags", "p2p");
        // One bad entry refuses the whole node; the decoder does not skip it and keep "p2p".
        QTest::newRow("tag as number") << with(kMinimal, "tags", json::array({"p2p", 2}));
        QTest::newRow("host name as number") << with(kMinimal, "hostname", 10);
        QTest::newRow("port as text") << with(kMinimal, "port", "443");
        QTest::newRow("port as float") << with(kMinimal, "port", 443.0);
        QTest::newRow("dedicated as text") << with(kMinimal, "isDedicated", "true");
        // The host name wins over the address, yet the address is still type-checked. Skipping
        // that check when a host name is present would let this object through.
        QTest::newRow("address as number, host name given")
            << with(with(kMinimal, "hostname", "de.example.net"), "ipAddress", 3232235777);
    }
    void wrongTypesRefuseTheObject() {
        QFETCH(json, object);
        // Errors raised by the JSON library must reach the caller as VpnNodeDecodeError, because
        // another exception type fails this check.
        QVERIFY_THROWS_EXCEPTION(VpnNodeDecodeError, VpnNodeModel::fromJson(object));
    }

    void storedFormHasTheListedKeysInOrderAndNoProbeFields() {
        // City and tags are left out here to see how absent values are stored, and the four probe
        // fields are set so that their removal can be seen.
        const json object = json::parse(R"({"id":"n2","name":"Zurich 1","country":"CH",
            "countryName":"Switzerland","protocol":"nembra","finalScore":92,"currentConnections":96,
            "maxConnections":800,"isFeatured":true,"hostname":"zrh.example.net","port":8443,
            "isDedicated":true,"ipAddress":"192.0.2.7"})");
        const VpnNodeModel node = VpnNodeModel::fromJson(object);
        // Absent city and tags are written as null and not omitted. The score given as 92 is
        // stored as 92.0 because the node holds it as a double.
        QCOMPARE(node.toJsonText(),
                 QString(R"({"id":"n2","name":"Zurich 1","country":"CH","countryName":"Switzerland",)"
                         R"("city":null,"protocol":"nembra","finalScore":92.0,"currentConnections":96,)"
                         R"("maxConnections":800,"isFeatured":true,"tags":null})"));

        const VpnNodeModel back = VpnNodeModel::fromJsonText(node.toJsonText());
        // Equality covers just id, country, protocol and score, so it would pass even if other
        // fields were lost. That is why the following lines check fields one by one.
        QCOMPARE(back, node);
        QCOMPARE(back.countryName(), QString("Switzerland"));
        QCOMPARE(back.currentConnections(), 96);
        // The probe fields come back as their defaults, not as the original values: no host name,
        // no address, port 443 and not dedicated. They have to be supplied again after loading.
        QCOMPARE(back.hostname(), std::nullopt);
        QCOMPARE(back.ipAddress(), std::nullopt);
        QCOMPARE(back.port(), 443);
        QVERIFY(!back.isDedicated());
    }

    void storedTagsAndCitySurvive() {
        // Designated initialisers must follow the declaration order of the fields, and those not
        // named keep their defaults. City and tags are set here because the test above stores them
        // as null.
        const VpnNodeModel node(VpnNode({.id = "n3",
                                         .name = "Tokyo 1",
                                         .country = "JP",
                                         .countryName = "Japan",
                                         .city = "Tokyo",
                                         .tags = QStringList{"gaming"}}));
        const VpnNodeModel back = VpnNodeModel::fromJsonText(node.toJsonText());
        QCOMPARE(back.city(), QString("Tokyo"));
        QCOMPARE(back.tags(), QStringList{"gaming"});
    }

    void storedTextThatIsNotJsonIsRefused() {
        // The text breaks off after the colon, so parsing itself fails. That failure must arrive
        // as the same exception type as a wrong field.
        QVERIFY_THROWS_EXCEPTION(VpnNodeDecodeError, VpnNodeModel::fromJsonText("{\"id\":"));
    }

    void displayLocation() {
        // Without a city the result is the country name alone, with no trailing comma.
        QCOMPARE(VpnNode({.countryName = "Germany"}).displayLocation(), QString("Germany"));
        QCOMPARE(VpnNode({.countryName = "Germany", .city = "Berlin"}).displayLocation(),
                 QString("Germany, Berlin"));
    }

    // The share is kept between 0 and 100: 125 of 500 gives 25, 600 of 500 would be 120 and
    // becomes 100, and -10 of 500 would be -2 and becomes 0. A capacity of zero or less gives 0,
    // which also avoids dividing by zero.
    void loadPercent_data() {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<double>("percent");
        QTest::newRow("quarter") << qint64(125) << qint64(500) << 25.0;
        QTest::newRow("over capacity") << qint64(600) << qint64(500) << 100.0;
        QTest::newRow("no capacity") << qint64(10) << qint64(0) << 0.0;
        QTest::newRow("negative capacity") << qint64(10) << qint64(-5) << 0.0;
        QTest::newRow("negative load") << qint64(-10) << qint64(500) << 0.0;
    }
    void loadPercent() {
        QFETCH(qint64, current);
        QFETCH(qint64, capacity);
        QFETCH(double, percent);
        QCOMPARE(VpnNode({.currentConnections = current, .maxConnections = capacity}).loadPercent(), percent);
    }

    // Equal by id, country, protocol and score; names, load and address do not count.
    void equality() {
        // The first comparison differs from this node in name, load and host name and must still
        // be equal.
        const VpnNode base({.id = "n1", .name = "A", .country = "DE", .finalScore = 90, .hostname = "a"});
        QCOMPARE(
            VpnNode({.id = "n1", .name = "B", .country = "DE", .finalScore = 90, .currentConnections = 9}),
            base);
        // The next three nodes leave out the name, which does not count, and change score,
        // protocol and id in turn, so a single differing key field is enough to make nodes
        // unequal.
        QVERIFY(!(VpnNode({.id = "n1", .country = "DE", .finalScore = 91}) == base));
        QVERIFY(!(VpnNode({.id = "n1", .country = "DE", .protocol = "nembra", .finalScore = 90}) == base));
        QVERIFY(!(VpnNode({.id = "n2", .country = "DE", .finalScore = 90}) == base));
    }
};

// No window system is needed, since these tests work on plain values.
QTEST_GUILESS_MAIN(VpnNodeModelTest)
#include "VpnNodeModelTest.moc"
