// The configuration texts built from a connection grant: the exact engine configuration, the "flow"
// rules, the ad-block rule, wrong field types, and the stealth profile passed through.
#include "features/vpn/domain/VpnConfigBuilder.h"

#include "features/vpn/domain/AdBlockDomains.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using json = nlohmann::ordered_json;
using kestrow::VpnConfigFailure;
using kestrow::VpnConfigBuilder::buildNembraConfig;
using kestrow::VpnConfigBuilder::buildXrayConfig;

namespace {

// Shaped like the backend's answer to POST /connections/connect, with the fields the builder ignores.
json sampleGrant() {
    // The grant has no "flow" key, so a test that uses it unchanged gets the builder's default
    // flow. A new value comes from every call, which lets a test alter its copy without touching
    // the others.
    return json::parse(R"({
        "connectionId": "c-7f3a91",
        "protocol": "vless_reality",
        "serverAddress": "de-fra-03.kestrow.net",
        "serverPort": 443,
        "uuid": "b831381d-6324-4d53-ad4f-8cda48b30811",
        "sni": "www.microsoft.com",
        "publicKey": "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0",
        "shortId": "6ba85179e30d4fc2",
        "expiresAt": "2025-06-01T12:00:00Z",
        "config": {"json": null}
    })");
}

// Parses the builder's text back into ordered_json, which keeps keys in the order they were
// written, so later checks can compare key order as well as content.
json built(const json& grant, bool adBlocking) {
    return json::parse(buildXrayConfig(grant, adBlocking).toStdString());
}

// Compact dump with the keys in stored order. Comparing these texts is stricter than comparing
// values: 443 and 443.0 differ here, and so do two objects with the same keys in another order.
QString text(const json& value) {
    return QString::fromStdString(value.dump());
}

// The list follows insertion order, so comparing it with a QStringList fails on a moved key as
// well as on a missing or extra one.
QStringList keysOf(const json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// A null value in a table row means "remove the field".
json withField(json grant, const char* field, const QByteArray& value) {
    // The check must be isNull and not isEmpty, because a default QByteArray() is what stands for
    // removal. The bytes "null" are not a null array: they go to the parser and set a JSON null.
    if (value.isNull())
        grant.erase(field);
    else
        grant[field] = json::parse(value.toStdString());
    return grant;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once for each row.
class VpnConfigBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void sampleGrantGivesTheExactText() {
        // The ":/" path reads from Qt resources linked into the test program, so the working
        // directory does not matter. Without the resource the open fails and the message shows the
        // path.
        QFile fixture(":/fixtures/xray-config-no-adblock.json");
        QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
        const QString expected = QString::fromUtf8(fixture.readAll()).trimmed();
        // Only the expected side is trimmed, so the builder must not put a newline or space around
        // its text. Key order, inner spacing and number format all count in this comparison.
        QCOMPARE(buildXrayConfig(sampleGrant(), false), expected);
    }

    void adBlockingAppendsOneBlockRuleAndNothingElse() {
        // Not const, because the added rule is erased from it below before it is compared with the
        // other configuration.
        json on = built(sampleGrant(), true);
        const json off = built(sampleGrant(), false);
        QCOMPARE(off["route"]["rules"].size(), std::size_t(2));
        QCOMPARE(on["route"]["rules"].size(), std::size_t(3));

        // Index 2 is the last of the three rules, so this also fixes the position: the block rule
        // comes after the two that exist without ad blocking.
        const json rule = on["route"]["rules"][2];
        QCOMPARE(keysOf(rule), (QStringList{"domain_suffix", "outbound"}));
        QCOMPARE(text(rule["outbound"]), QStringLiteral("\"block\""));
        json expectedList = json::array();
        // The expected list comes from the same source as the domain list tested below, so this
        // checks that the builder writes all entries in their order, not which domains they are.
        for (std::string_view domain : kestrow::adBlockDomainSuffixes())
            expectedList.push_back(std::string(domain));
        QCOMPARE(text(rule["domain_suffix"]), text(expectedList));

        // With the third rule gone, the whole text must equal the one built without ad blocking. A
        // change made anywhere else in the configuration would show up here.
        on["route"]["rules"].erase(2);
        QCOMPARE(text(on), text(off));
    }

    // The engine matches suffixes literally: a capital, a leading dot or a scheme would never match.
    void adBlockListHoldsDistinctBareDomains() {
        const auto domains = kestrow::adBlockDomainSuffixes();
        // Both bounds are inclusive. They catch a list that was emptied or grew far beyond its
        // intended size, so a large edit of the list may need new bounds.
        QVERIFY2(domains.size() >= 150 && domains.size() <= 300, qPrintable(QString::number(domains.size())));
        const QRegularExpression bareDomain(QStringLiteral("^[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
        QSet<QString> seen;
        for (std::string_view domain : domains) {
            // A string_view need not end in a zero byte, so its size is passed along with the
            // pointer.
            const QString text = QString::fromUtf8(domain.data(), qsizetype(domain.size()));
            QVERIFY2(bareDomain.match(text).hasMatch(), qPrintable(text));
            // Compares whole names, so a domain and its own subdomain may both be listed; just an
            // exact repeat fails.
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen.insert(text);
        }
    }

    // The first column is JSON source for withField, and an empty expected text means that the key
    // must not be in the output at all.
    void flow_data() {
        QTest::addColumn<QByteArray>("flow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QByteArray() << "xtls-rprx-vision";
        QTest::newRow("null") << QByteArray("null") << "xtls-rprx-vision";
        QTest::newRow("given") << QByteArray("\"xtls-rprx-vision-udp443\"") << "xtls-rprx-vision-udp443";
        // An empty string is a deliberate choice of no flow, unlike an absent or null field, which
        // takes the default.
        QTest::newRow("empty drops the key") << QByteArray("\"\"") << QString();
    }
    void flow() {
        QFETCH(QByteArray, flow);
        QFETCH(QString, expected);
        const json outbound = built(withField(sampleGrant(), "flow", flow), false)["outbounds"][0];
        // The expected order of the outbound's keys. "flow" stands between "uuid" and "tls", and
        // removing it must leave the order of the others as it is.
        QStringList keys{"type", "tag", "server", "server_port", "uuid", "flow", "tls"};
        if (expected.isEmpty())
            keys.removeOne("flow");
        else
            QCOMPARE(QString::fromStdString(outbound["flow"].get<std::string>()), expected);
        QCOMPARE(keysOf(outbound), keys);
    }

    // Every row changes one field of a valid grant, so a failure can be traced to that field. The
    // float row shows that a whole number written as 443.0 is still not accepted as a port.
    void wrongGrantFails_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("port as text") << QByteArray("serverPort") << QByteArray("\"443\"");
        QTest::newRow("port as float") << QByteArray("serverPort") << QByteArray("443.0");
        QTest::newRow("port as bool") << QByteArray("serverPort") << QByteArray("true");
        QTest::newRow("port missing") << QByteArray("serverPort") << QByteArray();
        QTest::newRow("address missing") << QByteArray("serverAddress") << QByteArray();
        QTest::newRow("address as number") << QByteArray("serverAddress") << QByteArray("17");
        QTest::newRow("uuid null") << QByteArray("uuid") << QByteArray("null");
        QTest::newRow("sni missing") << QByteArray("sni") << QByteArray();
        QTest::newRow("public key as list") << QByteArray("publicKey") << QByteArray("[\"k\"]");
        QTest::newRow("short id as number") << QByteArray("shortId") << QByteArray("1234");
        // "flow" may be absent or null, as the table above shows, but when it has a value it must
        // be text.
        QTest::newRow("flow as number") << QByteArray("flow") << QByteArray("1");
    }
    void wrongGrantFails() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        const json grant = withField(sampleGrant(), field.constData(), value);
        // The macro accepts VpnConfigFailure and types derived from it. A JSON library exception
        // that got through the builder would therefore fail the test.
        QVERIFY_THROWS_EXCEPTION(VpnConfigFailure, buildXrayConfig(grant, true));
    }

    void notAnObjectFails_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("list") << QByteArray("[]");
        // The outer quotes make this a JSON string that merely contains the characters of an
        // object, so the builder must look at the type and not at the content.
        QTest::newRow("text") << QByteArray("\"{}\"");
        QTest::newRow("null") << QByteArray("null");
    }
    void notAnObjectFails() {
        QFETCH(QByteArray, input);
        const json value = json::parse(input.toStdString());
        QVERIFY_THROWS_EXCEPTION(VpnConfigFailure, buildXrayConfig(value, false));
        QVERIFY_THROWS_EXCEPTION(VpnConfigFailure, buildNembraConfig(value));
    }

    // The controller shows what it catches; this is the text the user is meant to see.
    void failureCarriesTheConnectMessage() {
        // Written as try and catch because the message must be read from the exception. Catching
        // the base type shows that a handler for kestrow::Failure is enough.
        try {
            buildXrayConfig(json::object(), false);
            QFAIL("an empty grant was accepted");
        } catch (const kestrow::Failure& failure) {
            QCOMPARE(failure.message(), QStringLiteral("Connection failed. Please try again."));
        }
    }

    void nembraPassesTheProfileThrough_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one key") << QByteArray(R"({"a": 1})") << R"({"_kind":"nembra","a":1})";
        QTest::newRow("empty") << QByteArray("{}") << R"({"_kind":"nembra"})";
        // "z" stays ahead of "a", the text "443" is not turned into a number, and nested values
        // are kept. The spaces of the input disappear because the result is written compactly.
        QTest::newRow("order and types kept")
            << QByteArray(R"({"z": "443", "a": {"y": 2.5, "b": [true, null]}, "m": -1})")
            << R"({"_kind":"nembra","z":"443","a":{"y":2.5,"b":[true,null]},"m":-1})";
        // "_kind" stands first in the result although the profile has it second: the profile's
        // value replaces "nembra" without moving the key, giving "other" and then "server" and
        // "password".
        QTest::newRow("own kind replaces in place")
            << QByteArray(R"({"server": "h:8443", "_kind": "other", "password": "p"})")
            << R"({"_kind":"other","server":"h:8443","password":"p"})";
    }
    void nembraPassesTheProfileThrough() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, expected);
        QCOMPARE(buildNembraConfig(json::parse(profile.toStdString())), expected);
    }
};

// The guiless main creates a QCoreApplication, so the test runs on machines without a display.
QTEST_GUILESS_MAIN(VpnConfigBuilderTest)
#include "VpnConfigBuilderTest.moc"
