// The netlink path monitor against a network namespace of the test's own, where interfaces and routes can
// come and go without touching the machine's network. The monitor watches the namespace of the thread
// that starts it, so a short-lived thread enters the namespace just to call start(); the test itself, and
// the ip commands it runs, stay in the machine's own namespace.
#include "platform/linux/NetlinkPathMonitor.h"

#include "NetworkNamespace.h"
#include "platform/NetworkSignature.h"
#include "platform/TunnelInterfacePrefix.h"

#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace kestrow::runner;
using namespace kestrow::testing;

namespace {

struct Path {
    QStringList names;
    bool satisfied = false;
};

// Paths as text, so a failed comparison shows both sides.
QString describe(const std::optional<Path>& path) {
    if (!path)
        return QStringLiteral("no update");
    return "[" + path->names.join(u',') + (path->satisfied ? "] satisfied" : "] not satisfied");
}

// The monitor reports on its own thread; the test reads on the main one.
class Recorder {
public:
    void add(const QStringList& names, bool satisfied) {
        const std::scoped_lock lock(mutex_);
        paths_.append(Path{names, satisfied});
    }
    qsizetype count() const {
        const std::scoped_lock lock(mutex_);
        return paths_.size();
    }
    std::optional<Path> latest() const {
        const std::scoped_lock lock(mutex_);
        return paths_.isEmpty() ? std::nullopt : std::optional(paths_.last());
    }
    std::optional<Path> first() const {
        const std::scoped_lock lock(mutex_);
        return paths_.isEmpty() ? std::nullopt : std::optional(paths_.first());
    }
    bool latestHas(const QString& name) const {
        const auto path = latest();
        return path && path->names.contains(name);
    }
    QString latestSignature() const {
        const auto path = latest();
        return path ? networkSignature(path->names, path->satisfied) : QString();
    }

private:
    mutable std::mutex mutex_;
    QList<Path> paths_;
};

// Runs work on a thread of its own that has entered the namespace; false when it could not enter.
template <typename Work>
bool insideNamespace(const NetworkNamespace& ns, Work&& work) {
    bool entered = false;
    const QByteArray path = ("/run/netns/" + ns.name()).toUtf8();
    std::thread([&] {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (entered)
            work();
    }).join();
    return entered;
}

bool startIn(NetlinkPathMonitor& monitor, const NetworkNamespace& ns, Recorder& recorder) {
    bool started = false;
    const bool entered = insideNamespace(ns, [&] {
        started = monitor.start(
            [&recorder](const QStringList& names, bool satisfied) { recorder.add(names, satisfied); });
    });
    return entered && started;
}

void run(const NetworkNamespace& ns, const QString& command) {
    ns.ip(command.split(u' '));
}

// A tunnel device held open the way an engine holds its own: without a program attached it has no carrier
// and would never count as available, whatever its name.
class AttachedTunnel {
public:
    AttachedTunnel(const NetworkNamespace& ns, const QString& name) {
        const QByteArray bytes = name.toLatin1();
        insideNamespace(ns, [&] {
            const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return;
            ifreq request{};
            request.ifr_flags = IFF_TUN | IFF_NO_PI;
            std::strncpy(request.ifr_name, bytes.constData(), IFNAMSIZ - 1);
            if (::ioctl(fd, TUNSETIFF, &request) == 0)
                fd_ = fd;
            else
                ::close(fd);
        });
    }
    ~AttachedTunnel() { detach(); }
    AttachedTunnel(const AttachedTunnel&) = delete;
    AttachedTunnel& operator=(const AttachedTunnel&) = delete;

    bool attached() const { return fd_ >= 0; }
    void detach() {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

const QString kPair = QStringLiteral("link add kv0 type veth peer name kv1");
const QStringList kLinkedPair{kPair, "link set kv0 up", "link set kv1 up"};

} // namespace

class NetlinkPathMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void firstUpdateIsTheCurrentPath_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("loopback alone is not available") << QStringList{} << QStringList{} << false;
        QTest::newRow("linked pair, no default route") << kLinkedPair << QStringList{"kv0", "kv1"} << false;
        QTest::newRow("up without carrier is not available")
            << QStringList{kPair, "link set kv0 up"} << QStringList{} << false;
        QTest::newRow("IPv4 default route")
            << kLinkedPair + QStringList{"route add default dev kv0"} << QStringList{"kv0", "kv1"} << true;
        QTest::newRow("IPv6 default route")
            << kLinkedPair + QStringList{"-6 route add default dev kv0"} << QStringList{"kv0", "kv1"} << true;
        QTest::newRow("default route in another table")
            << kLinkedPair + QStringList{"route add default dev kv0 table 100"} << QStringList{"kv0", "kv1"}
            << false;
        QTest::newRow("blackhole default route")
            << kLinkedPair + QStringList{"route add blackhole default"} << QStringList{"kv0", "kv1"} << false;
        QTest::newRow("default route over a link without carrier")
            << QStringList{kPair, "link set kv0 up", "route add default dev kv0"} << QStringList{} << false;
    }
    void firstUpdateIsTheCurrentPath() {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, names);
        QFETCH(bool, satisfied);
        NetworkNamespace ns;
        for (const QString& command : setup)
            run(ns, command);
        // The kernel sets a link's carrier a moment after it comes up; the first read must not race it.
        for (const QString& name : names)
            QTRY_COMPARE(ns.run({"cat", "/sys/class/net/" + name + "/operstate"}).output.trimmed(), "up");
        Recorder recorder;
        NetlinkPathMonitor monitor;
        QVERIFY(startIn(monitor, ns, recorder));
        QTRY_VERIFY(recorder.count() > 0);
        QCOMPARE(describe(recorder.first()), describe(Path{names, satisfied}));
    }

    void changesAreReported() {
        NetworkNamespace ns;
        Recorder recorder;
        NetlinkPathMonitor monitor;
        QVERIFY(startIn(monitor, ns, recorder));
        QTRY_COMPARE(describe(recorder.latest()), describe(Path{{}, false}));

        const struct {
            QStringList commands;
            Path path;
        } steps[] = {
            {kLinkedPair, {{"kv0", "kv1"}, false}},
            {{"route add default dev kv0"}, {{"kv0", "kv1"}, true}},
            // The far end going down takes the near end's carrier, and with it the way out.
            {{"link set kv1 down"}, {{}, false}},
            {{"link set kv1 up"}, {{"kv0", "kv1"}, true}},
            {{"route del default dev kv0"}, {{"kv0", "kv1"}, false}},
            {{"-6 route add default dev kv1"}, {{"kv0", "kv1"}, true}},
            {{"link del kv0"}, {{}, false}},
        };
        for (const auto& step : steps) {
            for (const QString& command : step.commands)
                run(ns, command);
            QTRY_COMPARE(describe(recorder.latest()), describe(step.path));
        }
    }

    // Whoever started the monitor may stop it while others still hold it: nothing is reported after that.
    void nothingIsReportedAfterStop() {
        NetworkNamespace ns;
        Recorder recorder;
        NetlinkPathMonitor monitor;
        QVERIFY(startIn(monitor, ns, recorder));
        QTRY_COMPARE(describe(recorder.latest()), describe(Path{{}, false}));
        monitor.stop();
        const qsizetype reported = recorder.count();
        for (const QString& command : kLinkedPair)
            run(ns, command);
        // A second monitor seeing the change means the first one had every chance to report it too.
        Recorder witness;
        NetlinkPathMonitor second;
        QVERIFY(startIn(second, ns, witness));
        QTRY_COMPARE(describe(witness.latest()), describe(Path{{"kv0", "kv1"}, false}));
        QCOMPARE(recorder.count(), reported);
        monitor.stop();
    }

    void tunnelInterface_data() {
        const QString prefix =
            QString::fromLatin1(kTunnelInterfacePrefix.data(), qsizetype(kTunnelInterfacePrefix.size()));
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("changesSignature");
        QTest::newRow("tunnel prefix") << prefix + "7" << false;
        QTest::newRow("prefix not at the start") << "v" + prefix + "7" << true;
    }
    void tunnelInterface() {
        QFETCH(QString, name);
        QFETCH(bool, changesSignature);
        NetworkNamespace ns;
        for (const QString& command : kLinkedPair + QStringList{"route add default dev kv0"})
            run(ns, command);
        Recorder recorder;
        NetlinkPathMonitor monitor;
        QVERIFY(startIn(monitor, ns, recorder));
        QTRY_COMPARE(describe(recorder.latest()), describe(Path{{"kv0", "kv1"}, true}));
        const QString before = recorder.latestSignature();

        ns.ip({"tuntap", "add", "dev", name, "mode", "tun"});
        AttachedTunnel tunnel(ns, name);
        QVERIFY(tunnel.attached());
        ns.ip({"link", "set", name, "up"});
        // The monitor does see the interface; only the signature leaves it out.
        QTRY_VERIFY(recorder.latestHas(name));
        QCOMPARE(recorder.latestSignature() != before, changesSignature);

        tunnel.detach();
        ns.ip({"tuntap", "del", "dev", name, "mode", "tun"});
        QTRY_VERIFY(!recorder.latestHas(name));
        QCOMPARE(recorder.latestSignature(), before);
    }
};

QTEST_GUILESS_MAIN(NetlinkPathMonitorTest)
#include "NetlinkPathMonitorTest.moc"
