// The kill switch of kestrow-helperd, seen from outside: the helper's namespace reaches an "internet"
// namespace over a veth pair, and counters on the far end show which packets got out, whether the
// helper's machine sent them or forwarded them for a guest behind it.
#include "HelperFixture.h"
#include "NetworkNamespace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace kestrow::testing;

namespace {

const QString kServer = QStringLiteral("203.0.113.10");
const QString kOutside = QStringLiteral("198.51.100.7");
constexpr quint16 kPort = 40404;

enum class WhileDown { Nothing, KillSwitchOff, Stop };

} // namespace

class HelperKillSwitchTest : public QObject {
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
        internet_ = std::make_unique<NetworkNamespace>();
        // No IPv6 chatter from the client side: every packet counted is one the test sent.
        QCOMPARE(client_
                     ->run({"sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1",
                            "net.ipv6.conf.default.disable_ipv6=1"})
                     .exitCode,
                 0);
        client_->addVethPair("kv0", *internet_, "kv1");
        client_->ip({"addr", "add", "10.77.0.1/24", "dev", "kv0"});
        client_->ip({"link", "set", "kv0", "up"});
        client_->ip({"route", "add", "default", "via", "10.77.0.2"});
        internet_->ip({"addr", "add", "10.77.0.2/24", "dev", "kv1"});
        internet_->ip({"addr", "add", kServer + "/32", "dev", "kv1"});
        internet_->ip({"addr", "add", kOutside + "/32", "dev", "kv1"});
        internet_->ip({"link", "set", "kv1", "up"});
        const auto counters = internet_->run({"nft", "-f", "-"}, R"(table inet kestrow_probe {
    counter leaked {}
    counter server {}
    chain arriving {
        type filter hook prerouting priority -300; policy accept;
        iifname "kv1" ip daddr 203.0.113.10 counter name "server"
        iifname "kv1" ip daddr != 203.0.113.10 counter name "leaked"
        iifname "kv1" meta nfproto ipv6 counter name "leaked"
    }
}
)");
        QVERIFY2(counters.exitCode == 0, counters.errorOutput.constData());
    }

    void cleanup() {
        daemon_.reset();
        client_.reset();
        internet_.reset();
        dir_.reset();
    }

    void blocksEverythingButTheTunnelWhileWanted() {
        startDaemon();
        writeConnectSettings(*daemon_, true, kServer);
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);
        QVERIFY(killSwitchPresent(*client_));
        const auto tunnel = client_->interfaceWithAddress(kTunnelAddress);
        QVERIFY(tunnel);

        // Up: outside traffic enters the tunnel and none of it reaches the veth.
        quint64 leaked = counter("leaked");
        QCOMPARE(client_->sendUdp(kOutside, kPort, 5), 5);
        QTRY_VERIFY_WITH_TIMEOUT(client_->interfaceNamed(tunnel->name)->txPackets >= tunnel->txPackets + 5,
                                 10000);
        QCOMPARE(leakedSince(leaked, *client_), std::optional<quint64>(0));

        // The engine dies: the kill switch stays and nothing but the server address gets out.
        const QList<qint64> engines = simulatedEngines(*client_);
        QCOMPARE(engines.size(), 1);
        QCOMPARE(::kill(pid_t(engines.first()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("down"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!client_->interfaceWithAddress(kTunnelAddress), 10000);
        QVERIFY(killSwitchPresent(*client_));
        leaked = counter("leaked");
        client_->sendUdp(kOutside, kPort, 5);
        QCOMPARE(leakedSince(leaked, *client_), std::optional<quint64>(0));

        // Stop: the table goes and normal traffic flows again.
        daemon_->request("stop");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        QVERIFY(!killSwitchPresent(*client_));
        leaked = counter("leaked");
        QCOMPARE(client_->sendUdp(kOutside, kPort, 3), 3);
        QTRY_VERIFY_WITH_TIMEOUT(counter("leaked") >= leaked + 3, 10000);
    }

    void followsTheSettingWhileUp() {
        startDaemon();
        writeConnectSettings(*daemon_, false, kServer);
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);
        QVERIFY(!killSwitchPresent(*client_));
        daemon_->write("killswitch", "1");
        QTRY_VERIFY_WITH_TIMEOUT(killSwitchPresent(*client_), 10000);
        daemon_->write("killswitch", "0");
        QTRY_VERIFY_WITH_TIMEOUT(!killSwitchPresent(*client_), 10000);
        QCOMPARE(daemon_->status(), QStringLiteral("up"));
    }

    void reconcilesAfterACrash_data() {
        QTest::addColumn<WhileDown>("whileDown");
        QTest::addColumn<bool>("tableKept");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing changed: still wanted, fail closed")
            << WhileDown::Nothing << true << QStringLiteral("down");
        QTest::newRow("kill switch turned off")
            << WhileDown::KillSwitchOff << false << QStringLiteral("down");
        QTest::newRow("stop requested") << WhileDown::Stop << false << QStringLiteral("idle");
    }

    void reconcilesAfterACrash() {
        QFETCH(WhileDown, whileDown);
        QFETCH(bool, tableKept);
        QFETCH(QString, status);
        startDaemon();
        writeConnectSettings(*daemon_, true, kServer);
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);

        daemon_->crash();
        // The engine dies with the daemon; the table it left is stale now.
        QTRY_VERIFY_WITH_TIMEOUT(simulatedEngines(*client_).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!client_->interfaceWithAddress(kTunnelAddress), 10000);
        QVERIFY(killSwitchPresent(*client_));
        if (whileDown == WhileDown::KillSwitchOff)
            daemon_->write("killswitch", "0");
        if (whileDown == WhileDown::Stop)
            daemon_->request("stop");

        startDaemon();
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), status, 10000);
        QCOMPARE(killSwitchPresent(*client_), tableKept);
        QCOMPARE(client_->run({"nft", "list", "tables"}).output.count("kestrow_killswitch"),
                 tableKept ? 1 : 0);
        QVERIFY(daemon_->log().contains("a kill switch table was left by a previous run"));

        daemon_->request("stop");
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->status() == "idle" && !killSwitchPresent(*client_), 10000);
        const quint64 leaked = counter("leaked");
        QCOMPARE(client_->sendUdp(kOutside, kPort, 3), 3);
        QTRY_VERIFY_WITH_TIMEOUT(counter("leaked") >= leaked + 3, 10000);
    }

    // A guest (a container, a VM, a device on a shared connection) routes through the helper's machine.
    void blocksForwardedTrafficWhileWanted_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch on") << true;
        QTest::newRow("kill switch off") << false;
    }

    void blocksForwardedTrafficWhileWanted() {
        QFETCH(bool, killSwitch);
        NetworkNamespace guest;
        QCOMPARE(guest
                     .run({"sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1",
                           "net.ipv6.conf.default.disable_ipv6=1"})
                     .exitCode,
                 0);
        client_->addVethPair("kg0", guest, "kg1");
        client_->ip({"addr", "add", "10.88.0.1/24", "dev", "kg0"});
        client_->ip({"link", "set", "kg0", "up"});
        QCOMPARE(client_->run({"sysctl", "-qw", "net.ipv4.ip_forward=1"}).exitCode, 0);
        guest.ip({"addr", "add", "10.88.0.2/24", "dev", "kg1"});
        guest.ip({"link", "set", "kg1", "up"});
        guest.ip({"route", "add", "default", "via", "10.88.0.1"});
        const auto answers = guest.run({"nft", "-f", "-"}, R"(table inet kestrow_probe {
    counter answers {}
    chain arriving {
        type filter hook prerouting priority -300; policy accept;
        iifname "kg1" ip saddr 198.51.100.7 counter name "answers"
    }
}
)");
        QVERIFY2(answers.exitCode == 0, answers.errorOutput.constData());

        startDaemon();
        writeConnectSettings(*daemon_, killSwitch, kServer);
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);
        const auto tunnel = client_->interfaceWithAddress(kTunnelAddress);
        QVERIFY(tunnel);

        // Up: the guest's traffic enters the tunnel, the answers come back to it, and none of it leaks.
        quint64 leaked = counter("leaked");
        const quint64 answered = counter(guest, "answers");
        QCOMPARE(guest.sendUdp(kOutside, kPort, 5), 5);
        QTRY_VERIFY_WITH_TIMEOUT(client_->interfaceNamed(tunnel->name)->txPackets >= tunnel->txPackets + 5,
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(counter(guest, "answers"), answered + 5, 10000);
        QCOMPARE(leakedSince(leaked, guest), std::optional<quint64>(0));

        // The engine dies and the routes go back to the veth: only the kill switch holds the guest's
        // traffic back now.
        const QList<qint64> engines = simulatedEngines(*client_);
        QCOMPARE(engines.size(), 1);
        QCOMPARE(::kill(pid_t(engines.first()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("down"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!client_->interfaceWithAddress(kTunnelAddress), 10000);
        leaked = counter("leaked");
        QCOMPARE(guest.sendUdp(kOutside, kPort, 5), 5);
        QCOMPARE(leakedSince(leaked, guest), std::optional<quint64>(killSwitch ? 0 : 5));
    }

private:
    void startDaemon() {
        daemon_.reset();
        daemon_ =
            std::make_unique<HelperDaemon>(*client_, dir_->filePath("state"), dir_->filePath("daemon.log"));
        QTRY_VERIFY_WITH_TIMEOUT(!daemon_->status().isEmpty(), 10000);
    }

    quint64 counter(const QString& name) const { return counter(*internet_, name); }

    static quint64 counter(const NetworkNamespace& ns, const QString& name) {
        const auto listed = ns.run({"nft", "-j", "list", "counter", "inet", "kestrow_probe", name});
        for (const QJsonValue& entry :
             QJsonDocument::fromJson(listed.output).object().value("nftables").toArray())
            if (const QJsonObject counter = entry.toObject().value("counter").toObject(); !counter.isEmpty())
                return quint64(counter.value("packets").toDouble());
        return ~quint64(0);
    }

    // Packets that left the veth since `baseline`, other than to the server. A datagram to the server,
    // which the kill switch lets out, takes the same way from `sender` after whatever it sent before:
    // once it has arrived, anything that leaked before it has been counted too. nullopt if the marker
    // never arrives.
    std::optional<quint64> leakedSince(quint64 baseline, const NetworkNamespace& sender) const {
        const quint64 server = counter("server");
        if (sender.sendUdp(kServer, kPort, 1) != 1 ||
            !QTest::qWaitFor([&] { return counter("server") > server; }, 10000))
            return std::nullopt;
        return counter("leaked") - baseline;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<NetworkNamespace> client_;
    std::unique_ptr<NetworkNamespace> internet_;
    std::unique_ptr<HelperDaemon> daemon_;
};

QTEST_GUILESS_MAIN(HelperKillSwitchTest)
#include "HelperKillSwitchTest.moc"
