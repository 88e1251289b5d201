// The devserver's connection and catalogue endpoints over HTTP, held to what the client reads: node lists,
// grants of both protocols, the stale-connection answer the client recovers from, heartbeats, ending a
// connection, and the loopback listeners that stand in for the servers.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>
#include <memory>
#include <vector>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

// QtTest carries table cells as meta types, so the json column "extra" and its QFETCH need this
// declaration. It has to stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(json)

namespace {

// Bounds two different waits: how long a dial may take to succeed, and how long a probe listener
// may take to close its end.
constexpr int kSocketWaitMs = 5000;

// A member as text for comparisons with readable failures: strings as they are, anything else as JSON.
QString str(const json& value) {
    // dump() would put quotes around a string, so strings are taken out directly. A boolean comes
    // out as "true" or "false" and a null as "null", which is what the comparisons below are
    // written against.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// A device may hold only one connection, so tests take a new id for each connect and are not
// refused because of a connection that another test left open.
QString newDeviceId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The smallest body the server grants, offering both protocols. Members of extra are added to it
// or replace the default of the same name.
json connectBody(const QString& deviceId, const json& extra = json::object()) {
    json body{{"deviceId", deviceId.toStdString()},
              {"deviceOs", "macos"},
              {"supportedProtocols", json::array({"vless_reality", "nembra"})}};
    // Runs after the defaults are in place, so extra wins: {"supportedProtocols":
    // ["vless_reality"]} replaces the list of two with a list of one.
    for (const auto& [key, value] : extra.items())
        body[key] = value;
    return body;
}

// A missing key, a null, a number and "" all fail. contains() has to come first, because reading
// an absent key of a const object with [] is undefined.
bool isText(const json& object, const char* key) {
    return object.contains(key) && object[key].is_string() && !object[key].get<std::string>().empty();
}

// A raw 32-byte key in base64url without padding, as the engines take them.
bool isKey32(const json& object, const char* key) {
    if (!isText(object, key))
        return false;
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged key could
    // still decode to something. 32 bytes are 256 bits, which makes 43 characters without padding.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(object[key].get<std::string>()),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32;
}

// A null fails at is_string(), which matters for times that stay null until something has
// happened, such as lastHeartbeatAt.
bool isIsoTime(const json& value) {
    return value.is_string() &&
           QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs)
               .isValid();
}

// The connection id the client's stale-record recovery takes from a refused connect, or empty.
QString staleConnectionId(const HttpResult& result) {
    // Only a 400 with a JSON object can carry the message, and value() below would throw on
    // anything but an object.
    if (result.status != 400 || !result.data.is_object())
        return {};
    // The message may sit at the top level or inside an "error" object, and the nested one wins
    // when both exist. If it is not a string, its JSON text is searched instead.
    json message = result.data.value("message", json());
    if (result.data.contains("error") && result.data["error"].is_object() &&
        result.data["error"].contains("message"))
        message = result.data["error"]["message"];
    const QString text =
        QString::fromStdString(message.is_string() ? message.get<std::string>() : message.dump());
    if (!text.toLower().contains("already connected"))
        return {};
    // Captures the first run of eight or more hex digits and hyphens after "connection ", so a
    // 36-character UUID is taken whole. Without a match captured(1) is empty, the same answer as
    // for any other refusal.
    return QRegularExpression("connection ([0-9a-fA-F-]{8,})").match(text).captured(1);
}

// Whether something listens where a probe or the tunnel would dial.
bool acceptsTcp(const QString& host, int port) {
    // waitForConnected blocks by itself and needs no running event loop. The socket is local, so
    // the connection is dropped as soon as the answer is known.
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    return socket.waitForConnected(kSocketWaitMs);
}

} // namespace

// All tests share one server process, one signed-in account and one copy of the catalogue. They
// stay apart by using their own device ids, not by cleaning up, so connections of earlier tests
// may still be open when a later one runs.
class ConnectionsContractTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before any test or _data function, and a failure here keeps the others
    // from running. The tables below rely on that, since they read node ids out of the two lists.
    void initTestCase() {
        server_ = std::make_unique<DevServerProcess>();
        http_ = std::make_unique<SignedHttp>(*server_);
        // The login has to precede the requests below, because both lists are refused with 401
        // without a token.
        QVERIFY(http_->login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));
        const HttpResult locations = http_->get("/locations");
        QCOMPARE(locations.status, 200);
        QVERIFY(locations.data.is_array());
        locations_ = locations.data;
        const HttpResult dedicated = http_->get("/dedicated-ip/servers");
        QCOMPARE(dedicated.status, 200);
        QVERIFY(dedicated.data.is_array());
        dedicated_ = dedicated.data;
    }

    // Paths are written without the /api/v1 prefix, which the test adds. The id "abc" belongs to
    // no connection, so these rows also require that the token is checked before the connection is
    // looked up: the answer must be 401 and not 404.
    void withoutBearerTokenIsRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("connect") << QByteArray("POST") << "/connections/connect";
        QTest::newRow("active") << QByteArray("GET") << "/connections/active";
        QTest::newRow("heartbeat") << QByteArray("POST") << "/connections/abc/heartbeat";
        QTest::newRow("end") << QByteArray("DELETE") << "/connections/abc";
        QTest::newRow("multihop") << QByteArray("GET") << "/connections/multihop";
        QTest::newRow("locations") << QByteArray("GET") << "/locations";
        QTest::newRow("dedicated") << QByteArray("GET") << "/dedicated-ip/servers";
    }
    void withoutBearerTokenIsRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // A client that never logs in, separate from http_, which the other tests keep using with
        // its token.
        SignedHttp anonymous(*server_);
        // A POST gets a well-formed connect body, so that the refusal can be put down to the
        // missing token and not to the content.
        const QByteArray body =
            method == "POST" ? QByteArray::fromStdString(connectBody(newDeviceId()).dump()) : QByteArray();
        QCOMPARE(anonymous.send(method, "/api/v1" + path, body, true).status, 401);
    }

    void catalogueListsNodesAsTheClientDecodesThem() {
        QCOMPARE_GE(locations_.size(), 12u);
        QSet<QString> countries;
        QSet<QString> ids;
        QMap<QString, QSet<QString>> protocolsPerCity;
        // Taken by value on purpose: on a mutable copy [] turns a missing member into null, which
        // then fails its type check. On a const node the same read would be undefined.
        for (json node : locations_) {
            QVERIFY2(isText(node, "id") && isText(node, "name") && isText(node, "countryName"),
                     node.dump().c_str());
            QVERIFY(QRegularExpression("^[A-Z]{2}$")
                        .match(QString::fromStdString(node.value("country", "")))
                        .hasMatch());
            QVERIFY(node["finalScore"].is_number());
            QVERIFY(node["currentConnections"].is_number_integer());
            QVERIFY(node["maxConnections"].is_number_integer());
            QVERIFY(node["isFeatured"].is_boolean());
            QVERIFY(node["tags"].is_array());
            QCOMPARE(str(node["isDedicated"]), "false");
            QVERIFY(isText(node, "hostname"));
            QVERIFY(node["port"].is_number_integer());
            const auto id = QString::fromStdString(node["id"].get<std::string>());
            // The id is what a client sends back as preferredNodeId, so two nodes sharing one
            // would make the choice ambiguous.
            QVERIFY2(!ids.contains(id), qPrintable(id));
            ids << id;
            countries << QString::fromStdString(node["country"].get<std::string>());
            // Gathers the protocols seen under each city name, for the check after the loop. A
            // node without a city would be filed under the empty name.
            protocolsPerCity[QString::fromStdString(node.value("city", ""))]
                << QString::fromStdString(node["protocol"].get<std::string>());
        }
        QCOMPARE_GE(countries.size(), 12);
        // Each city has to offer both protocols and no third one. Since a node has a single
        // protocol, that takes at least two nodes per city.
        for (const auto& protocols : protocolsPerCity)
            QCOMPARE(protocols, (QSet<QString>{"vless_reality", "nembra"}));
        // The client takes the first node as the recommended one.
        QCOMPARE(str(locations_[0]["protocol"]), "vless_reality");

        // The exact count matters to other tests, which take dedicated_.at(0) as the dedicated
        // node.
        QCOMPARE(dedicated_.size(), 1u);
        json dedicated = dedicated_[0];
        QCOMPARE(str(dedicated["isDedicated"]), "true");
        QVERIFY(isText(dedicated, "ipAddress"));
        // Without a host name the client probes the address.
        QVERIFY(!dedicated.contains("hostname"));
        QVERIFY(dedicated["port"].is_number_integer());
    }

    void everyProbeAddressAnswersAndClosesAfterItsDelay() {
        // The sockets are kept open here until the end of the test, so the only side that can
        // close them is the server. They are held by pointer because a QTcpSocket can be neither
        // copied nor moved.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const auto* list : {&locations_, &dedicated_}) {
            for (json node : *list) {
                // Chooses the address as the client does: the host name if there is one, otherwise
                // the IP address, which is the case for the dedicated node.
                const auto host =
                    QString::fromStdString(node.contains("hostname") ? node["hostname"].get<std::string>()
                                                                     : node["ipAddress"].get<std::string>());
                auto socket = std::make_unique<QTcpSocket>();
                socket->connectToHost(host, quint16(node["port"].get<int>()));
                QVERIFY2(socket->waitForConnected(kSocketWaitMs), node.dump().c_str());
                sockets.push_back(std::move(socket));
            }
        }
        // Waiting starts only after all the dials, so the closing delays run side by side instead
        // of adding up. The macro keeps the event loop turning, which is how a socket learns that
        // its peer has closed.
        for (const auto& socket : sockets)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, kSocketWaitMs);
    }

    // Each row holds the node expected, the protocol expected and the members added to the
    // request. An empty nodeId means that any node of the right protocol will do.
    void grantCarriesWhatTheTunnelNeeds_data() {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<json>("extra");
        // Gives the id of the first listed node with that protocol, or an empty string if there is
        // none.
        const auto firstOf = [this](const char* protocol) {
            for (const auto& node : locations_)
                if (node.value("protocol", "") == protocol)
                    return QString::fromStdString(node["id"].get<std::string>());
            return QString();
        };
        const auto dedicatedId = QString::fromStdString(dedicated_.at(0)["id"].get<std::string>());
        QTest::newRow("backend's choice") << QString() << "vless_reality" << json::object();
        QTest::newRow("nembra by preference")
            << QString() << "nembra" << json{{"preferredProtocol", "nembra"}};
        QTest::newRow("pinned nembra node")
            << firstOf("nembra") << "nembra" << json{{"preferredNodeId", firstOf("nembra").toStdString()}};
        // The pinned node speaks vless_reality while the request prefers nembra. The grant must
        // name a node listed with nembra, so it cannot be the pinned one, and the expected id is
        // left open.
        QTest::newRow("pinned node, other protocol of its server")
            << QString() << "nembra"
            << json{{"preferredNodeId", firstOf("vless_reality").toStdString()},
                    {"preferredProtocol", "nembra"}};
        QTest::newRow("dedicated node")
            << dedicatedId << "vless_reality" << json{{"preferredNodeId", dedicatedId.toStdString()}};
        QTest::newRow("two hops") << QString() << "vless_reality" << json{{"multiHop", true}};
    }
    void grantCarriesWhatTheTunnelNeeds() {
        QFETCH(QString, nodeId);
        QFETCH(QString, protocol);
        QFETCH(json, extra);
        const HttpResult result = http_->post("/connections/connect", connectBody(newDeviceId(), extra));
        QCOMPARE(result.status, 200);
        json grant = result.data;
        for (const char* key : {"connectionId", "nodeId", "nodeName", "nodeCountry", "protocol"})
            QVERIFY2(isText(grant, key), key);
        QCOMPARE(QString::fromStdString(grant["protocol"].get<std::string>()), protocol);
        if (!nodeId.isEmpty())
            QCOMPARE(QString::fromStdString(grant["nodeId"].get<std::string>()), nodeId);
        // The form of a random (version 4) UUID in lower case: the third group starts with 4 and
        // the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(QString::fromStdString(grant["connectionId"].get<std::string>()))
                    .hasMatch());

        // The grant names a node of the catalogue, as listed there.
        json listed;
        // Looks through both lists, since a grant may name a dedicated node. If nothing matches,
        // listed stays null and the check below prints the id.
        for (const auto* list : {&locations_, &dedicated_})
            for (const auto& node : *list)
                if (node.value("id", "") == str(grant["nodeId"]).toStdString())
                    listed = node;
        QVERIFY2(listed.is_object(), grant["nodeId"].dump().c_str());
        QCOMPARE(str(listed["protocol"]), str(grant["protocol"]));
        QCOMPARE(str(listed["name"]), str(grant["nodeName"]));
        QCOMPARE(str(listed["country"]), str(grant["nodeCountry"]));

        // The two protocols deliver their settings differently: nembra as a profile object under
        // config.json, vless_reality as members of the grant itself.
        if (protocol == "nembra") {
            QVERIFY(grant.contains("config") && grant["config"].contains("json"));
            json profile = grant["config"]["json"];
            QVERIFY(profile.is_object());
            const auto server = QString::fromStdString(profile.value("server", ""));
            // Splits at the last colon, so "localhost:8443" gives colon 9, host "localhost" and
            // port 8443. A result of -1 means there is no port and 0 means there is no host, and
            // both are refused.
            const int colon = server.lastIndexOf(':');
            QVERIFY2(colon > 0, qPrintable(server));
            bool numeric = false;
            // toInt clears the flag for empty or non-numeric text. Without it such a port would
            // pass on as 0.
            const int port = server.mid(colon + 1).toInt(&numeric);
            QVERIFY(numeric);
            QVERIFY(isKey32(profile, "server_pub"));
            QVERIFY(isText(profile, "sni"));
            QVERIFY(isText(profile, "suite"));
            QVERIFY(isKey32(profile, "id_private"));
            QVERIFY(isKey32(profile, "id_public"));
            QVERIFY(profile["utls"].is_boolean());
            QVERIFY(profile["quic"].is_boolean());
            QVERIFY(isText(profile, "auth_key"));
            QVERIFY(profile["auth_window_s"].is_number_integer());
            QVERIFY(acceptsTcp(server.left(colon), port));
        } else {
            QVERIFY(isText(grant, "serverAddress"));
            QVERIFY(grant["serverPort"].is_number_integer());
            QVERIFY(
                QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(QString::fromStdString(grant.value("uuid", "")))
                    .hasMatch());
            QCOMPARE(str(grant["flow"]), "xtls-rprx-vision");
            QVERIFY(isText(grant, "sni"));
            QVERIFY(isKey32(grant, "publicKey"));
            // One to eight whole bytes in lower-case hex: "a1" and "a1b2" match, while "a1b" has
            // half a byte and fails, as does an empty value.
            QVERIFY(QRegularExpression("^([0-9a-f]{2}){1,8}$")
                        .match(QString::fromStdString(grant.value("shortId", "")))
                        .hasMatch());
            QVERIFY(acceptsTcp(QString::fromStdString(grant["serverAddress"].get<std::string>()),
                               grant["serverPort"].get<int>()));
        }
        // Ends the connection so that rows do not pile up open ones on the shared account, and
        // shows that an id from either kind of grant can be used to end it.
        QCOMPARE(
            http_->del("/connections/" + QString::fromStdString(grant["connectionId"].get<std::string>()))
                .status,
            200);
    }

    void secondConnectNamesTheStaleConnectionUntilItIsEnded() {
        const QString device = newDeviceId();
        HttpResult first = http_->post("/connections/connect", connectBody(device));
        QCOMPARE(first.status, 200);
        const auto firstId = QString::fromStdString(first.data["connectionId"].get<std::string>());

        // What the client does after a restart that left a record behind.
        const HttpResult refused = http_->post("/connections/connect", connectBody(device));
        QCOMPARE(refused.status, 400);
        // Goes through the same extraction as the client, so a change to the wording of the
        // refusal that hides the id fails here.
        QCOMPARE(staleConnectionId(refused), firstId);
        // Another device of the same account is not held up.
        QCOMPARE(http_->post("/connections/connect", connectBody(newDeviceId())).status, 200);

        // Once ended, the connection must be gone from every side: not in the admin list, no
        // heartbeat accepted, and a second delete answered with 404 instead of another 200.
        QCOMPARE(http_->del("/connections/" + firstId).status, 200);
        QVERIFY(!adminRecord(firstId).is_object());
        QCOMPARE(http_->post("/connections/" + firstId + "/heartbeat").status, 404);
        QCOMPARE(http_->del("/connections/" + firstId).status, 404);

        // The same device is free again, and it gets a new id instead of having the old one
        // revived.
        HttpResult again = http_->post("/connections/connect", connectBody(device));
        QCOMPARE(again.status, 200);
        QVERIFY(str(again.data["connectionId"]) != firstId);
    }

    void heartbeatMarksTheConnectionLive() {
        HttpResult connected = http_->post("/connections/connect", connectBody(newDeviceId()));
        QCOMPARE(connected.status, 200);
        const auto id = QString::fromStdString(connected.data["connectionId"].get<std::string>());

        // The admin list shows the state without touching it, so the record can be read before and
        // after the heartbeat.
        json before = adminRecord(id);
        QVERIFY2(before.is_object(), qPrintable(id));
        // A grant alone does not count as connected. The record stays "connecting" with no
        // heartbeat time until the first heartbeat arrives.
        QCOMPARE(str(before["status"]), "connecting");
        QVERIFY(before["lastHeartbeatAt"].is_null());

        QCOMPARE(http_->post("/connections/" + id + "/heartbeat").status, 200);
        json after = adminRecord(id);
        QCOMPARE(str(after["status"]), "connected");
        QVERIFY(isIsoTime(after["lastHeartbeatAt"]));

        // The caller's own connection, in the shape start-up reconciliation reads.
        HttpResult active = http_->get("/connections/active");
        QCOMPARE(active.status, 200);
        QCOMPARE(str(active.data["status"]), "connected");
        QCOMPARE(str(active.data["id"]), str(connected.data["connectionId"]));
        QCOMPARE(str(active.data["nodeId"]), str(connected.data["nodeId"]));
        QCOMPARE(str(active.data["protocol"]), str(connected.data["protocol"]));
        QCOMPARE(str(active.data["node"]["name"]), str(connected.data["nodeName"]));
        QCOMPARE(str(active.data["node"]["country"]), str(connected.data["nodeCountry"]));
        QVERIFY(isText(active.data["node"], "countryName"));
        QVERIFY(isIsoTime(active.data["startedAt"]));

        QCOMPARE(http_->del("/connections/" + id).status, 200);
        // Another open connection of the account may be reported now, so the test asks only that
        // this id is no longer the answer.
        QVERIFY(str(http_->get("/connections/active").data.value("id", json())) != id);
    }

    void multiHopIsOffered() {
        HttpResult result = http_->get("/connections/multihop");
        QCOMPARE(result.status, 200);
        QCOMPARE(str(result.data["available"]), "true");
    }

    void badConnectRequestsAreRefusedWithAMessage_data() {
        // Bodies are raw bytes and not json values, because some rows are empty or cut off and
        // could not be expressed as json.
        QTest::addColumn<QByteArray>("body");
        // Starts from a body that would be granted and changes only what the row is about. The new
        // device id rules out a refusal for being already connected.
        const auto with = [&](const json& extra) {
            return QByteArray::fromStdString(connectBody(newDeviceId(), extra).dump());
        };
        QTest::newRow("no body") << QByteArray();
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("not JSON") << QByteArray("{\"deviceId\":");
        QTest::newRow("no device id") << QByteArray(R"({"deviceOs":"macos"})");
        QTest::newRow("device id not text") << QByteArray(R"({"deviceId":42})");
        QTest::newRow("empty device id") << QByteArray(R"({"deviceId":""})");
        QTest::newRow("protocols not a list") << with({{"supportedProtocols", "nembra"}});
        QTest::newRow("no protocol offered")
            << with({{"supportedProtocols", json::array({"carrier-pigeon"})}});
        QTest::newRow("unknown preferred protocol") << with({{"preferredProtocol", "carrier-pigeon"}});
        // Both names are known protocols, but the preferred one is missing from the client's own
        // list.
        QTest::newRow("preferred protocol not supported") << with(
            {{"supportedProtocols", json::array({"vless_reality"})}, {"preferredProtocol", "nembra"}});
        QTest::newRow("unknown node") << with({{"preferredNodeId", "atlantis-1"}});
        // Unlike the catalogue cities, the dedicated server has no nembra node to switch to, so
        // the preference cannot be met.
        QTest::newRow("dedicated node without nembra")
            << with({{"preferredNodeId", dedicated_.at(0)["id"]}, {"preferredProtocol", "nembra"}});
        QTest::newRow("multi-hop not a flag") << with({{"multiHop", "yes"}});
    }
    void badConnectRequestsAreRefusedWithAMessage() {
        QFETCH(QByteArray, body);
        // Uses send() so that the bytes go out exactly as the row has them, with the content type
        // stated even for bodies that are not JSON.
        const HttpResult result = http_->send("POST", "/api/v1/connections/connect", body, true,
                                              {{"Content-Type", "application/json"}});
        QCOMPARE(result.status, 400);
        QVERIFY2(isText(result.data, "message"), result.body.constData());
    }

private:
    // Finds a connection in the server's own list, by id. It returns null when there is no such
    // record or the list cannot be read, so callers check is_object() before they read members.
    json adminRecord(const QString& id) {
        const HttpResult result = http_->admin("GET", "/admin/connections");
        if (result.status != 200 || !result.data.contains("connections"))
            return json();
        for (const auto& record : result.data["connections"])
            if (record["id"] == id.toStdString())
                return record;
        return json();
    }

    // Declared before http_, which is built from it. Members are destroyed in reverse order, so
    // the client goes first and the server process last.
    std::unique_ptr<DevServerProcess> server_;
    std::unique_ptr<SignedHttp> http_;
    // Both lists are filled once in initTestCase and only read afterwards.
    json locations_;
    json dedicated_;
};

// Runs the tests under a QCoreApplication, which supplies the event loop for the sockets without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(ConnectionsContractTest)
#include "ConnectionsContractTest.moc"
