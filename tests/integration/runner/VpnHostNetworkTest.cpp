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
        ns.addUplink();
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

        // The tunnel's own interfaces coming and going is no change of network, and a change the tunnel
        // survives restarts nothing.
        ns.ip({"tuntap", "add", "dev", "tun8", "mode", "tun"});
        ns.ip({"link", "set", "tun8", "up"});
        ns.ip({"link", "add", "wired0", "type", "veth", "peer", "name", "wired1"});
        ns.ip({"link", "set", "wired0", "up"});
        ns.ip({"link", "set", "wired1", "up"});
        QVERIFY(!nextStatus(host, 3500ms));
        QCOMPARE(helper.connectRequests(), 1);

        // A tunnel lost while the network is away is not restarted until the network is back; its return
        // in two changes half a second apart (two checks scheduled) reconnects once.
        ns.ip({"route", "del", "default"});
        helper.writeStatus("down");
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(!nextStatus(host, 3500ms));
        QCOMPARE(helper.connectRequests(), 1);
        const auto changes =
            ns.run({"sh", "-c",
                    "ip route add default via 198.51.100.1 && sleep 0.5 && "
                    "ip link add radio0 type veth peer name radio1 && ip link set radio0 up && "
                    "ip link set radio1 up"});
        QCOMPARE(changes.exitCode, 0);
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(isStatus(nextStatus(host, 10s), "connected"));
        QCOMPARE(helper.connectRequests(), 2);
        QVERIFY(!nextStatus(host, 3500ms));
        QCOMPARE(helper.connectRequests(), 2);

        // Without the wish for reconnects a lost tunnel is reported, and a network change does nothing.
        host.call("setAutoConnect", {{"networkChange", false}});
        helper.writeStatus("down");
        const auto lost = nextStatus(host, 10s);
        QVERIFY(isStatus(lost, "failed") && (*lost)["event"]["error"] == "tunnel_lost");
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
        ns.addUplink();

        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        auto installed = std::make_unique<InstalledHelper>(host.stateDir());
        auto helper = std::make_unique<ScriptedHelper>(host.controlDir(), QStringList{"starting", "up"});
        host.listen("com.harbex/vpn/events");
        host.call("setAutoConnect", {{"networkChange", true}});
        host.call("connect", {{"config", kConfig.dump()}});
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        QVERIFY(isStatus(nextStatus(host, 10s), "connected"));

        // The tunnel goes down; where the helper is gone, while the network is away too, so that the
        // network's return finds no helper to reconnect through.
        if (helperGone)
            ns.ip({"route", "del", "default"});
        else {
            helper.reset();
            helper = std::make_unique<ScriptedHelper>(host.controlDir(), QStringList{"starting", "failed"});
        }
        helper->writeStatus("down");
        QVERIFY(isStatus(nextStatus(host, 10s), "connecting"));
        if (helperGone) {
            installed.reset();
            ns.ip({"route", "add", "default", "via", "198.51.100.1"});
        }
        const auto event = nextStatus(host, 10s);
        QVERIFY2(event && (*event)["event"]["status"] == status.toStdString(),
                 event ? event->dump().c_str() : "no event");
        QVERIFY((*event)["event"]["error"] == detail.toStdString());

        // The wish is gone: the next change does nothing.
        ns.ip({"link", "add", "wired0", "type", "veth", "peer", "name", "wired1"});
        ns.ip({"link", "set", "wired0", "up"});
        QVERIFY(!nextStatus(host, 3500ms));
    }
};

QTEST_GUILESS_MAIN(VpnHostNetworkTest)
#include "VpnHostNetworkTest.moc"
