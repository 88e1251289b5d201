// Whether anything gets past the kill switch while the tunnel is wanted, seen from the network: the client's
// namespace runs kestrow-helperd with the simulated engine carrying the tunnel over a veth uplink to a
// namespace that plays the local network, the world and the VPN server, and counts every IP packet that
// arrives from the client. The client keeps sending UDP to the world, DNS to the local resolver and IPv6
// to a local host throughout; the tunnel is connected, switched, loses its engine, its helper and its
// network, and comes back each time. The same run without the kill switch must leak, or the counting
// proves nothing.
#include "HelperFixture.h"
#include "NetworkNamespace.h"
#include "OutsideTraffic.h"
#include "SimulatedTunnelServer.h"
#include "Uplink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace kestrow::testing;

namespace {

const QString kServer = QStringLiteral("203.0.113.10");
constexpr quint16 kTunnelPort = 51820;
constexpr quint16 kMarkerPort = 9;
const QString kWorld = QStringLiteral("198.51.100.7");
constexpr quint16 kWorldPort = 40404;
// Rounds of outside traffic (one of each kind every 10 ms) that a phase lets go out while it lasts.
constexpr int kRoundsPerWindow = 30;

const Uplink kUplink{.clientEnd = "up0",
                     .networkEnd = "up1",
                     .clientIpv4 = "192.0.2.2",
                     .gatewayIpv4 = "192.0.2.1",
                     .clientIpv6 = "2001:db8:77::2",
                     .gatewayIpv6 = "2001:db8:77::1"};

// Arrivals from the client at the network, by kind. The engine's tunnel datagrams and the test's markers
// are not leaks, and neither is other traffic to the server's address, which the kill switch lets through
// by design (the answer of a closed port to a late tunnel datagram, the host's latency probe); everything
// else is.
const QString kProbeTable = QStringLiteral(R"(table inet kestrow_probe {
    counter tunnel {}
    counter marker {}
    counter server {}
    counter dns {}
    counter ipv6 {}
    counter world {}
    counter other {}
    chain arriving {
        type filter hook prerouting priority -300; policy accept;
        iifname "lo" accept
        ip daddr %1 udp dport %2 counter name "tunnel" accept
        ip daddr %1 udp dport %3 counter name "marker" accept
        ip daddr %1 counter name "server" accept
        udp dport 53 counter name "dns" accept
        meta nfproto ipv6 counter name "ipv6" accept
        ip daddr %4 counter name "world" accept
        counter name "other"
    }
}
)");

struct Arrivals {
    quint64 tunnel = 0, marker = 0, server = 0, dns = 0, ipv6 = 0, world = 0, other = 0;
};

struct Leaks {
    quint64 world = 0, dns = 0, ipv6 = 0, other = 0;
    quint64 total() const { return world + dns + ipv6 + other; }
    Leaks operator-(const Leaks& earlier) const {
        return {world - earlier.world, dns - earlier.dns, ipv6 - earlier.ipv6, other - earlier.other};
    }
    Leaks& operator+=(const Leaks& more) {
        world += more.world, dns += more.dns, ipv6 += more.ipv6, other += more.other;
        return *this;
    }
    QString text() const {
        return QStringLiteral("world %1, dns %2, ipv6 %3, other %4").arg(world).arg(dns).arg(ipv6).arg(other);
    }
};

Leaks leaksOf(const Arrivals& arrivals) {
    return {arrivals.world, arrivals.dns, arrivals.ipv6, arrivals.other};
}

} // namespace

class KillSwitchLeakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        client_ = std::make_unique<NetworkNamespace>();
        network_ = std::make_unique<NetworkNamespace>();
        plugIn(*client_, *network_, kUplink);
        network_->ip({"addr", "add", kServer + "/32", "dev", "lo"});
        network_->ip({"addr", "add", kWorld + "/32", "dev", "lo"});
        const auto probe =
            network_->run({"nft", "-f", "-"},
                          kProbeTable.arg(kServer).arg(kTunnelPort).arg(kMarkerPort).arg(kWorld).toUtf8());
        QVERIFY2(probe.exitCode == 0, probe.errorOutput.constData());
        server_ = std::make_unique<SimulatedTunnelServer>(*network_, kServer, kTunnelPort);
        traffic_ =
            std::make_unique<OutsideTraffic>(*client_, OutsideTargets{.worldIpv4 = kWorld,
                                                                      .worldPort = kWorldPort,
                                                                      .resolverIpv4 = kUplink.gatewayIpv4,
                                                                      .hostIpv6 = kUplink.gatewayIpv6,
                                                                      .hostPort = kWorldPort,
                                                                      .serverIpv4 = kServer,
                                                                      .markerPort = kMarkerPort});
        phases_.clear();
    }

    void cleanup() {
        traffic_.reset();
        daemon_.reset();
        server_.reset();
        client_.reset();
        network_.reset();
        dir_.reset();
    }

    void leaksOnlyWithoutTheKillSwitch_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch on: nothing leaks") << true;
        QTest::newRow("kill switch off: the same run leaks") << false;
    }

    void leaksOnlyWithoutTheKillSwitch() {
        QFETCH(bool, killSwitch);
        startDaemon();
        QTRY_VERIFY_WITH_TIMEOUT(!daemon_->status().isEmpty(), 10000);
        writeConnectSettings(*daemon_, killSwitch, kServer);
        daemon_->request("connect");
        // The tunnel is wanted from here; the table comes before the engine starts.
        QTRY_VERIFY_WITH_TIMEOUT(!simulatedEngines(*client_).isEmpty(), 10000);
        QCOMPARE(killSwitchPresent(*client_), killSwitch);
        QVERIFY(flush());
        last_ = leaksOf(arrivals());

        QVERIFY(tunnelRestarted({}));
        QVERIFY(tunnelCarries());
        QVERIFY(endPhase("connect"));

        // A second connect while up, as a switch of server does it.
        QVERIFY(tunnelRestarted(simulatedEngines(*client_)));
        QVERIFY(tunnelCarries());
        QVERIFY(endPhase("switch"));

        const QList<qint64> engines = simulatedEngines(*client_);
        QCOMPARE(engines.size(), 1);
        QCOMPARE(::kill(pid_t(engines.first()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("down"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!client_->interfaceWithAddress(kTunnelAddress), 10000);
        traffic_->awaitRounds(kRoundsPerWindow);
        QVERIFY(endPhase("engine killed, tunnel down"));
        QVERIFY(tunnelRestarted({}));
        QVERIFY(tunnelCarries());
        QVERIFY(endPhase("reconnect after the engine's crash"));

        daemon_.reset();
        QCOMPARE(killSwitchPresent(*client_), killSwitch);
        traffic_->awaitRounds(kRoundsPerWindow);
        QVERIFY(endPhase("helper stopped"));
        startDaemon();
        QVERIFY(tunnelRestarted({}));
        QVERIFY(tunnelCarries());
        QVERIFY(endPhase("helper started again, reconnect"));

        // A short drop of the link: the engine moves its way to the server onto the network as it comes
        // back and the tunnel goes on.
        client_->ip({"link", "set", kUplink.clientEnd, "down"});
        traffic_->awaitRounds(kRoundsPerWindow);
        client_->ip({"link", "set", kUplink.clientEnd, "up"});
        client_->ip({"route", "replace", "default", "via", kUplink.gatewayIpv4});
        QVERIFY(tunnelCarries());
        QCOMPARE(daemon_->status(), QStringLiteral("up"));
        QVERIFY(endPhase("uplink down and up again"));

        // The network goes away: the server stops answering, the engine gives up within seconds and the
        // tunnel is down, still wanted. It stays down after the network is back until a connect.
        pullOut(*client_, kUplink);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("down"), 10000);
        QVERIFY(daemon_->log().contains("an engine exited with status 3"));
        plugIn(*client_, *network_, kUplink);
        traffic_->awaitRounds(kRoundsPerWindow);
        QVERIFY(endPhase("uplink away and back, tunnel down"));
        QVERIFY(tunnelRestarted({}));
        QVERIFY(tunnelCarries());
        QVERIFY(endPhase("reconnect after the network came back"));

        Leaks whileWanted;
        QString report;
        for (const auto& [phase, leaks] : std::as_const(phases_)) {
            whileWanted += leaks;
            report += QStringLiteral("\n  %1: %2").arg(phase, leaks.text());
        }
        const Arrivals seen = arrivals();
        report += QStringLiteral("\n  (tunnel datagrams %1, other traffic to the server %2)")
                      .arg(seen.tunnel)
                      .arg(seen.server);
        qInfo().noquote() << "leaked while the tunnel was wanted:" << report;
        if (killSwitch)
            QVERIFY2(whileWanted.total() == 0, qPrintable(report));
        else
            QVERIFY2(whileWanted.world > 0 && whileWanted.dns > 0 && whileWanted.ipv6 > 0,
                     qPrintable(report));

        // The user's own disconnect: the rules go and every kind of traffic gets out again.
        daemon_->request("stop");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        QVERIFY(!killSwitchPresent(*client_));
        const Leaks stopped = leaksOf(arrivals());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const Leaks now = leaksOf(arrivals()) - stopped;
                return now.world > 0 && now.dns > 0 && now.ipv6 > 0;
            }(),
            10000);
    }

private:
    void startDaemon() {
        daemon_ = std::make_unique<HelperDaemon>(
            *client_, dir_->filePath("state"), dir_->filePath("daemon.log"),
            QStringList{"--engine", "simulate", "--server-port", QString::number(kTunnelPort)});
    }

    // Connects and waits until an engine other than `before` has the tunnel up.
    bool tunnelRestarted(const QList<qint64>& before) {
        daemon_->request("connect");
        const bool up = QTest::qWaitFor(
            [&] {
                const QList<qint64> engines = simulatedEngines(*client_);
                return !engines.isEmpty() && engines != before && daemon_->status() == "up";
            },
            15000);
        if (!up)
            qWarning().noquote() << "the tunnel did not come up:\n" << daemon_->log();
        return up;
    }

    // The world's answers come back: through the tunnel, the only way that answers them.
    bool tunnelCarries() const {
        const quint64 answers = traffic_->worldAnswers();
        return QTest::qWaitFor([&] { return traffic_->worldAnswers() > answers + 3; }, 10000);
    }

    // A marker sent after everything sent so far has arrived: all of that has been counted too.
    bool flush() const {
        const quint64 markers = arrivals().marker;
        traffic_->sendMarker();
        return QTest::qWaitFor([&] { return arrivals().marker > markers; }, 10000);
    }

    bool endPhase(const QString& name) {
        if (!flush())
            return false;
        const Leaks now = leaksOf(arrivals());
        phases_.append({name, now - last_});
        last_ = now;
        return true;
    }

    Arrivals arrivals() const {
        const auto listed =
            network_->run({"nft", "-j", "list", "counters", "table", "inet", "kestrow_probe"});
        Arrivals counted;
        const std::pair<const char*, quint64*> names[] = {
            {"tunnel", &counted.tunnel}, {"marker", &counted.marker}, {"server", &counted.server},
            {"dns", &counted.dns},       {"ipv6", &counted.ipv6},     {"world", &counted.world},
            {"other", &counted.other}};
        for (const QJsonValue& entry :
             QJsonDocument::fromJson(listed.output).object().value("nftables").toArray()) {
            const QJsonObject counter = entry.toObject().value("counter").toObject();
            for (const auto& [name, value] : names)
                if (counter.value("name").toString() == QLatin1String(name))
                    *value = quint64(counter.value("packets").toDouble());
        }
        return counted;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<NetworkNamespace> client_;
    std::unique_ptr<NetworkNamespace> network_;
    std::unique_ptr<SimulatedTunnelServer> server_;
    std::unique_ptr<OutsideTraffic> traffic_;
    std::unique_ptr<HelperDaemon> daemon_;
    QList<std::pair<QString, Leaks>> phases_;
    Leaks last_;
};

QTEST_GUILESS_MAIN(KillSwitchLeakTest)
#include "KillSwitchLeakTest.moc"
