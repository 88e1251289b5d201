// The whole native path in a network namespace of its own: kestrow-vpnhost drives the real helper daemon
// with its simulated engine, and the statistics come from the real tunnel interface and a real TCP
// listener.
#include "NetworkNamespace.h"
#include "VpnHostProcess.h"
#include "helper/HelperFixture.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The port is a parameter because the statistics test learns it only when its listener has
// started.
json solvaneConfig(int port) {
    return {
        {"inbounds", json::array({{{"type", "mixed"}, {"listen", "127.0.0.1"}, {"listen_port", 10808}}})},
        {"outbounds", json::array({{{"type", "vless"}, {"server", "127.0.0.1"}, {"server_port", port}}})}};
}

// Gives the host's state directory the version file of an installed helper, so that the host uses
// the running daemon and does not ask to install one. The file is flushed and closed when the
// function returns.
void markInstalled(const QString& stateDir) {
    QFile version(stateDir + "/version");
    QVERIFY(version.open(QIODevice::WriteOnly));
    version.write("1\n");
}

// Reads lines until one matches, skipping the others (statistics arrive every second in between).
std::optional<json> nextMatching(VpnHostProcess& host, const std::function<bool(const json&)>& wanted,
                                 std::chrono::seconds limit = 40s) {
    // One deadline covers the whole search. Statistics keep arriving each second, so a fresh limit
    // for each line would never run out.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto line = host.next(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        // No line within the remaining time ends the search.
        if (!line)
            return std::nullopt;
        // Lines that do not match are consumed and cannot be asked for again, so callers must look
        // for lines in the order in which the host sends them.
        if (wanted(*line))
            return line;
    }
    return std::nullopt;
}

// Replies have no "channel", and the default keeps the lookup from throwing on them. The channel
// is compared first because reading "event" from a constant object that lacks it is undefined.
bool isStatus(const json& line, const char* status) {
    return line.value("channel", "") == "com.harbex/vpn/events" && line["event"]["status"] == status;
}

bool isStats(const json& line) {
    return line.value("channel", "") == "com.harbex/vpn/stats";
}

} // namespace

// Each test builds its own network namespace and runs both the host and the daemon in it, joined
// by the host's state directory. Interfaces and engines of one test are therefore out of sight of
// the next.
class VpnHostTunnelTest : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips the whole class.
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void connectedTunnelStreamsStatistics() {
        NetworkNamespace ns;
        QTemporaryDir logs;
        // The host is started through the ip program inside the namespace, because the tunnel
        // interface whose counters it reports exists only there.
        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        markInstalled(host.stateDir());
        HelperDaemon daemon(ns, host.stateDir(), logs.filePath("daemon.log"));
        // The daemon needs a moment to start. A connect sent before it reports "idle" would test
        // the start-up and not the tunnel.
        QTRY_COMPARE_WITH_TIMEOUT(daemon.status(), QStringLiteral("idle"), 10000);

        // The server's address for the latency probe: a listener inside the namespace.
        QProcess listener;
        // Binding to port 0 lets the kernel choose a free port, which the script prints. The flush
        // is needed because Python buffers output to a pipe, and the wait below would run out.
        // Connections are accepted and closed at once, since the probe needs no data.
        listener.start(NetworkNamespace::ipProgram(),
                       ns.execArguments({"python3", "-c",
                                         "import socket,time\n"
                                         "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(16)\n"
                                         "print(s.getsockname()[1], flush=True)\n"
                                         "while True:\n c,_=s.accept(); c.close()\n"}));
        QVERIFY(listener.waitForReadyRead(10000));
        const int port = listener.readLine().trimmed().toInt();
        // toInt gives 0 for text that is not a number, so this also catches a script that printed
        // something else.
        QVERIFY(port > 0);

        host.listen("com.harbex/vpn/events");
        host.listen("com.harbex/vpn/stats");
        const int connect = host.call("connect", {{"config", solvaneConfig(port).dump()}});
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "connecting"); }));
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "connected"); }));
        // Asking for "result" as well as the id keeps an error reply from passing as success.
        QVERIFY(nextMatching(
            host, [&](const json& l) { return l.value("id", 0) == connect && l.contains("result"); }));
        // Its byte counters, taken just after the connect, are the baseline for the upload check
        // below.
        const auto tunnel = ns.interfaceWithAddress(kTunnelAddress);
        QVERIFY(tunnel);

        const auto first = nextMatching(host, isStats, 5s);
        QVERIFY(first);
        // The four values are upload, download, latency and uptimeSec.
        QCOMPARE((*first)["event"].size(), std::size_t(4));

        // Traffic into the tunnel moves both counters, counted from the moment of the connect.
        QCOMPARE(ns.sendUdp("172.19.34.2", 9, 20), 20);
        const auto moving = nextMatching(
            host,
            [](const json& l) {
                return isStats(l) && l["event"]["upload"] > 0 && l["event"]["download"] > 0;
            },
            10s);
        QVERIFY(moving);
        // The interface is read after the statistics line, so its count can only be ahead of the
        // reported one. The baseline was taken a little after the host's own, and 1024 bytes allow
        // for what was sent in between: with 300 at the baseline and 2300 now, up to 3024 may be
        // reported.
        const quint64 sentSinceStart = ns.interfaceNamed(tunnel->name)->txBytes - tunnel->txBytes;
        QVERIFY((*moving)["event"]["upload"].get<quint64>() <= sentSinceStart + 1024);

        // The first latency probe runs five seconds after the connect.
        const auto measured = nextMatching(
            host,
            [](const json& l) {
                // The uptime of at least 5 also leaves room for the later check that a plain
                // connect starts again from a smaller value.
                return isStats(l) && l["event"]["latency"] >= 1 && l["event"]["uptimeSec"] >= 5;
            },
            10s);
        QVERIFY(measured);
        const qint64 uptime = (*measured)["event"]["uptimeSec"];

        // A switch while up keeps the connect time; a plain connect starts it again.
        const auto reconnect = [&](const char* method) {
            // Waiting for the reply consumes the statistics sent before it, so the next statistics
            // line that is read belongs to the new connection.
            const int id = host.call(method, {{"config", solvaneConfig(port).dump()}});
            QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "connected"); }));
            QVERIFY(nextMatching(
                host, [&](const json& l) { return l.value("id", 0) == id && l.contains("result"); }));
        };
        reconnect("switchServer");
        const auto switched = nextMatching(host, isStats, 5s);
        QVERIFY(switched && (*switched)["event"]["uptimeSec"] >= uptime);
        reconnect("connect");
        const auto restarted = nextMatching(host, isStats, 5s);
        // With an uptime of 6 measured before, the switch has to report 6 or more, and this
        // connect a smaller number such as 0 or 1.
        QVERIFY(restarted && (*restarted)["event"]["uptimeSec"] < uptime);

        const int disconnect = host.call("disconnect");
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "disconnecting"); }));
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "idle"); }));
        QVERIFY(nextMatching(host, [&](const json& l) { return l.value("id", 0) == disconnect; }));
        // The host's word is compared with the daemon's own status and with the interfaces in the
        // namespace.
        QCOMPARE(daemon.status(), QStringLiteral("idle"));
        QVERIFY(!ns.interfaceWithAddress(kTunnelAddress));
        // No statistics once the tunnel is down.
        QVERIFY(!nextMatching(host, isStats, 2s));
        // The script loops forever, so it has to be ended here; waiting for it keeps QProcess from
        // being destroyed with a running child.
        listener.kill();
        listener.waitForFinished();
    }

    // An engine that dies under a connected tunnel never leaves it reported connected: with reconnects
    // on the host brings it back, otherwise it says the tunnel is lost.
    void aLostTunnelIsRestoredOrReported_data() {
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("reconnects on") << true;
        QTest::newRow("reconnects off") << false;
    }
    void aLostTunnelIsRestoredOrReported() {
        QFETCH(bool, reconnects);
        NetworkNamespace ns;
        // The host restores a tunnel only where there is a network to restore it over.
        ns.addUplink();
        QTemporaryDir logs;
        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        markInstalled(host.stateDir());
        HelperDaemon daemon(ns, host.stateDir(), logs.filePath("daemon.log"));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.status(), QStringLiteral("idle"), 10000);

        host.listen("com.harbex/vpn/events");
        host.listen("com.harbex/vpn/stats");
        // "networkChange" is the switch for reconnecting. The reply is not read here; the search
        // for "connected" skips it.
        host.call("setAutoConnect", {{"boot", false}, {"networkChange", reconnects}});
        // Nothing in this test listens on port 443: the simulated engine brings the tunnel up
        // without reaching a server.
        host.call("connect", {{"config", solvaneConfig(443).dump()}});
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "connected"); }));
        // Statistics have to be flowing before the engine is killed, so that their absence
        // afterwards means something.
        QVERIFY(nextMatching(host, isStats, 5s));

        // The engine dies the way a crash ends it.
        const QList<qint64> engines = simulatedEngines(ns);
        // Guards first(), which must not be called on an empty list, and makes sure that the
        // process killed is the only engine.
        QCOMPARE(engines.size(), 1);
        QCOMPARE(::kill(pid_t(engines.first()), SIGKILL), 0);
        // Either status is accepted here, so that the wrong one fails at once in the checks below
        // and does not wait out the limit.
        const auto next = nextMatching(
            host, [](const json& l) { return isStatus(l, "connecting") || isStatus(l, "failed"); }, 10s);
        QVERIFY(next);
        if (!reconnects) {
            QVERIFY(isStatus(*next, "failed"));
            QVERIFY((*next)["event"]["error"] == "tunnel_lost");
            QVERIFY(!nextMatching(host, isStats, 2s));
            return;
        }
        QVERIFY(isStatus(*next, "connecting"));
        // Coming back needs a new engine and a new tunnel, hence the longer limit. The checks
        // after it confirm the interface, the statistics and the daemon's status, beyond what the
        // event says.
        QVERIFY(nextMatching(
            host, [](const json& l) { return isStatus(l, "connected"); }, 40s));
        QVERIFY(ns.interfaceWithAddress(kTunnelAddress));
        QVERIFY(nextMatching(host, isStats, 5s));
        QCOMPARE(daemon.status(), QStringLiteral("up"));
    }

    void engineThatCannotStartIsStartFailed() {
        NetworkNamespace ns;
        QTemporaryDir files;
        VpnHostProcess host({}, QStringList{NetworkNamespace::ipProgram()} + ns.execArguments({}));
        markInstalled(host.stateDir());
        QFile engines(files.filePath("engines.conf"));
        QVERIFY(engines.open(QIODevice::WriteOnly));
        // The engine program does not exist, so the daemon itself starts normally and reaches
        // "idle"; the failure shows only when a connect asks for the engine.
        engines.write("solvane /nonexistent/kestrow-engine {solvane.json}\n");
        // The daemon gets this file when it is created below, so the text has to be written out by
        // then.
        engines.close();
        HelperDaemon daemon(ns, host.stateDir(), files.filePath("daemon.log"),
                            {"--engine-config", files.filePath("engines.conf")});
        QTRY_COMPARE_WITH_TIMEOUT(daemon.status(), QStringLiteral("idle"), 10000);

        host.listen("com.harbex/vpn/events");
        const int connect = host.call("connect", {{"config", solvaneConfig(443).dump()}});
        QVERIFY(nextMatching(host, [](const json& l) { return isStatus(l, "connecting"); }));
        // Any reply with this id is accepted, and the code is checked next, so an unexpected
        // success fails immediately. The reply is read before "failed" because the host sends it
        // first.
        const auto reply = nextMatching(host, [&](const json& l) { return l.value("id", 0) == connect; });
        QVERIFY(reply);
        QVERIFY((*reply)["error"]["code"] == "START_FAILED");
        const auto failed = nextMatching(host, [](const json& l) { return isStatus(l, "failed"); });
        QVERIFY(failed && (*failed)["event"]["error"] == "start_failed");
    }
};

QTEST_GUILESS_MAIN(VpnHostTunnelTest)
#include "VpnHostTunnelTest.moc"
