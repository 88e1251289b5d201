// Reconnecting after network changes, in a network namespace of the test's own: the host watches the
// namespace's links and routes, a scripted helper answers in the control directory.
#include "FakeHelper.h"
#include "NetworkNamespace.h"
#include "VpnHostProcess.h"

#include <QTest>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const json kConfig = {
    {"outbounds", json::array({{{"type", "vless"}, {"server", "127.0.0.1"}, {"server_port", 443}}})},
};

bool isStatus(const std::optional<json>& line, const char* status) {
    return line && line->value("channel", "") == "com.harbex/vpn/events" &&
           (*line)["event"]["status"] == status;
}

// Status events only, skipping replies and statistics; nothing when none comes in time.
std::optional<json> nextStatus(VpnHostProcess& host, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        const auto line = host.next(left);
        if (!line || line->value("channel", "") == "com.harbex/vpn/events")
            return line;
    }
}

// A network with a way out: an interface with an address and a default route through it.
void addUplink(const NetworkNamespace& ns) {
    ns.ip({"link", "add", "uplink0", "type", "veth", "peer", "name", "uplink1"});
    ns.ip({"addr", "add", "198.51.100.2/24", "dev", "uplink0"});
    ns.ip({"link", "set", "uplink0", "up"});
    ns.ip({"link", "set", "uplink1", "up"});
    ns.ip({"route", "add", "default", "via", "198.51.100.1"});
}

} // namespace

class VpnHostNetworkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void networkChangesReconnectOnce() {
        NetworkNamespace ns;
        // The tunnel's interface the helper would have made.
        addUplink(ns);
        ns.ip({"tuntap", "add", "dev", "tun7", "mode", "tun"});
        ns.ip({"addr", "add", "172.19.34.1/30", "dev", "tun7"});
        ns.ip({"link", "set", "tun7", "up"});

        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        InstalledHelper installed(host.stateDir());
        ScriptedHelper helper(host.controlDir(), {"starting", "up"});
        host.listen("com.harbex/vpn/events");
        host.call("setAutoConnect", {{"networkChange", true}});
        host.call("connect", {{"config", kConfig.dump()}});
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(isStatus(nextStatus(host, 10s), "connected"));
        QCOMPARE(helper.connectRequests(), 1);

        // The tunnel's own interfaces coming and going is no change of network.
        helper.writeStatus("down");
        ns.ip({"tuntap", "add", "dev", "tun8", "mode", "tun"});
        ns.ip({"link", "set", "tun8", "up"});
        QVERIFY(!nextStatus(host, 3500ms));

        // A new interface is; two changes half a second apart (two checks scheduled) reconnect once.
        const auto changes =
            ns.run({"sh", "-c",
                    "ip link add wired0 type veth peer name wired1 && ip link set wired0 up && "
                    "ip link set wired1 up && sleep 0.5 && "
                    "ip link add radio0 type veth peer name radio1 && ip link set radio0 up && "
                    "ip link set radio1 up"});
        QCOMPARE(changes.exitCode, 0);
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(isStatus(nextStatus(host, 10s), "connected"));
        QCOMPARE(helper.connectRequests(), 2);
        QVERIFY(!nextStatus(host, 3500ms));
        QCOMPARE(helper.connectRequests(), 2);

        // Without the wish for reconnects nothing happens.
        host.call("setAutoConnect", {{"networkChange", false}});
        helper.writeStatus("down");
        ns.ip({"link", "del", "wired0"});
        QVERIFY(!nextStatus(host, 3500ms));
        QCOMPARE(helper.connectRequests(), 2);
    }

    // A reconnect that cannot succeed ends the wish to be connected, with the reason.
    void reconnectsThatCannotWork_data() {
        QTest::addColumn<bool>("helperGone");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("helper gone") << true << "disconnected"
                                     << "network_changed";
        QTest::newRow("helper fails") << false << "failed"
                                      << "reconnect_failed";
    }
    void reconnectsThatCannotWork() {
        QFETCH(bool, helperGone);
        QFETCH(QString, status);
        QFETCH(QString, detail);
        NetworkNamespace ns;
        addUplink(ns);

        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        auto installed = std::make_unique<InstalledHelper>(host.stateDir());
        auto helper = std::make_unique<ScriptedHelper>(host.controlDir(), QStringList{"starting", "up"});
        host.listen("com.harbex/vpn/events");
        host.call("setAutoConnect", {{"networkChange", true}});
        host.call("connect", {{"config", kConfig.dump()}});
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(isStatus(nextStatus(host, 10s), "connected"));

        if (helperGone) {
            installed.reset();
        } else {
            helper.reset();
            helper = std::make_unique<ScriptedHelper>(host.controlDir(), QStringList{"starting", "failed"});
        }
        helper->writeStatus("down");
        ns.ip({"link", "add", "wired0", "type", "veth", "peer", "name", "wired1"});
        ns.ip({"link", "set", "wired0", "up"});
        ns.ip({"link", "set", "wired1", "up"});
        auto event = nextStatus(host, 10s);
        if (!helperGone) {
            QVERIFY(isStatus(event, "connecting"));
            event = nextStatus(host, 10s);
        }
        QVERIFY(event && (*event)["event"]["status"] == status.toStdString());
        QVERIFY((*event)["event"]["error"] == detail.toStdString());

        // The wish is gone: the next change does nothing.
        ns.ip({"link", "del", "wired0"});
        QVERIFY(!nextStatus(host, 3500ms));
    }
};

QTEST_GUILESS_MAIN(VpnHostNetworkTest)
#include "VpnHostNetworkTest.moc"
