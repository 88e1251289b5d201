// kestrow-helperd driven through its control directory inside a network namespace: the simulated tunnel
// comes and goes, unsafe control files are refused without touching anything outside the directory, the
// engines get only the files the client writes and run without root, and engine failures end in "failed".
#include "HelperFixture.h"
#include "NetworkNamespace.h"
#include "features/vpn/domain/VpnConfigBuilder.h"
#include "vpn/EngineConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Each value selects one case of the switch in refusesUnsafeControlFiles, and the log text
// expected for it stands in that test's data table. A new value needs both a row and a case.
enum class Fault {
    UnknownProtocol,
    ProtocolLink,
    ConfigLink,
    ConfigOversized,
    ConfigHardLink,
    ConfigFifo,
    ConfigForeignOwner,
    ServerIpWithCommand,
    ConnectLink,
    StatusLink,
};

// The POSIX calls below take the file system's byte form of a path. The returned array is a
// temporary, so its constData() pointer is valid just to the end of the statement that uses it.
QByteArray encode(const QString& path) {
    return QFile::encodeName(path);
}

const std::string kServerIp = "203.0.113.10";

// A grant shaped like the backend's answer to a connect.
json sampleGrant() {
    return json::parse(R"({
        "connectionId": "c-7f3a91", "protocol": "vless_reality",
        "serverAddress": "de-fra-03.kestrow.net", "serverPort": 443,
        "uuid": "b831381d-6324-4d53-ad4f-8cda48b30811", "sni": "www.microsoft.com",
        "publicKey": "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0", "shortId": "6ba85179e30d4fc2"
    })");
}

// What the host writes as "solvane.json" for the configuration text the application sends: the client's
// own code from start to end.
QByteArray hostEngineConfig(const std::string& received) {
    using namespace kestrow::runner;
    // The order matters: the address is put in first, and the result of that goes into the tun
    // step.
    return QByteArray::fromStdString(
        injectMacosTunConfig(replaceServerIp(received, kServerIp), kServerIp, {"firefox-esr", "steam"}));
}

// This is the configuration before the host's steps. It is parsed back into JSON so that a row can
// alter it and still send it through hostEngineConfig.
json clientConfig() {
    return json::parse(kestrow::VpnConfigBuilder::buildXrayConfig(sampleGrant(), true).toStdString());
}

// The client's engine configuration, edited after the host wrote it.
QByteArray edited(const std::function<void(json&)>& edit) {
    // The host's steps run before the edit, so they can't rewrite or drop what the edit puts in,
    // and the daemon sees the change exactly as made.
    json config = json::parse(hostEngineConfig(clientConfig().dump()).toStdString());
    edit(config);
    return QByteArray::fromStdString(config.dump());
}

// The new inbound goes to the end, which leaves the positions of the client's own inbounds
// unchanged. The rows below rely on that for the number in the expected refusal.
QByteArray withInbound(const json& inbound) {
    return edited([&](json& config) { config["inbounds"].push_back(inbound); });
}

json nembraProfile() {
    return json::parse(R"({"server": "nb-ams-01.kestrow.net:8443", "server_pub": "k3Yp", "sni": "cdn.example",
                           "id_private": "aXA", "auth_key": "c2VjcmV0", "auth_window_s": 30})");
}

QByteArray hostNembraProfile() {
    const std::string config = kestrow::VpnConfigBuilder::buildNembraConfig(nembraProfile()).toStdString();
    return QByteArray::fromStdString(kestrow::runner::buildNembraProfile(config, kServerIp));
}

// In the "nembra" rows this text is written as "solvane.json", beside the profile in
// "nembra.conf".
QByteArray hostNembraBridge() {
    return QByteArray::fromStdString(kestrow::runner::buildNembraBridgeConfig(kServerIp));
}

// The "/proc/self/status" lines an engine printed, by field.
std::map<QByteArray, QByteArray> reportedStatus(const QByteArray& log) {
    // Later lines overwrite earlier ones with the same field name, so if several engines report
    // into one log, the last report counts.
    std::map<QByteArray, QByteArray> fields;
    // grep -H puts the file name and a colon before each match, which tells these lines from the
    // daemon's own lines in the same log.
    const QByteArray prefix = "/proc/self/status:";
    for (const QByteArray& line : log.split('\n'))
        if (line.startsWith(prefix)) {
            const QByteArray field = line.mid(prefix.size());
            // Splits at the first colon: "Uid:\t65534\t65534\t65534\t65534" is stored under "Uid"
            // as the four numbers. trimmed() takes off the leading tab but keeps the inner ones,
            // and a field with nothing after the colon is stored as an empty value.
            const qsizetype colon = field.indexOf(':');
            fields[field.left(colon)] = field.mid(colon + 1).trimmed();
        }
    return fields;
}

} // namespace

// Each data row gets its own network namespace and temporary directory from init(). The daemon is
// started by the test function itself, because its arguments differ and some tests must put files
// in place before it runs.
class HelperControlTest : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase() makes Qt Test skip the whole class, so an unprivileged run reports
    // a skip instead of a failure in every test.
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void init() {
        ns_ = std::make_unique<NetworkNamespace>();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // The daemon goes first: it was built with a reference to the namespace, and its state and log
    // lie in the directory. Qt Test calls this after a failed row too, so nothing carries over to
    // the next one.
    void cleanup() {
        daemon_.reset();
        ns_.reset();
        dir_.reset();
    }

    // The same sequence runs once with no extra option and once with "--poll", so both ways of
    // noticing a request have to give the same statuses and the same cleanup.
    void connectsAndStops_data() {
        QTest::addColumn<QStringList>("watch");
        QTest::newRow("inotify") << QStringList{};
        QTest::newRow("polling") << QStringList{"--poll"};
    }

    void connectsAndStops() {
        QFETCH(QStringList, watch);
        startDaemon(QStringList{"--engine", "simulate"} + watch);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);

        // The settings must be in place before the request, because the request is what makes the
        // daemon act on them.
        writeConnectSettings(*daemon_, false, "203.0.113.10");
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);
        const QByteArray log = daemon_->log();
        // indexOf() gives -1 for a missing text, and -1 would pass the order check on the next
        // line, so the presence of "starting" is checked by itself first.
        QVERIFY(log.indexOf("status: starting") >= 0);
        QVERIFY(log.indexOf("status: starting") < log.indexOf("status: up"));
        // A request is used up once it is handled. If the file stayed, the daemon could take it
        // for a new request.
        QVERIFY(!QFile::exists(daemon_->controlPath("connect")));

        // This is a snapshot taken before any test traffic. Its counters are the baseline for the
        // comparisons below, so it must not be refreshed.
        const auto tunnel = ns_->interfaceWithAddress(kTunnelAddress);
        QVERIFY(tunnel);
        QVERIFY(tunnel->name.startsWith("tun"));
        QVERIFY(tunnel->ipv4.contains("172.19.34.1/30"));

        // Traffic for the far end of the tunnel goes in and the engine's answers come back out.
        QCOMPARE(ns_->sendUdp("172.19.34.2", 9, 5), 5);
        // The interface is looked up again on each try, since the snapshot doesn't change. Five
        // more packets is a lower bound, as other traffic may cross the tunnel too: from a
        // baseline of 3 the check passes at 8 or above.
        QTRY_VERIFY_WITH_TIMEOUT(ns_->interfaceNamed(tunnel->name)->txPackets >= tunnel->txPackets + 5,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ns_->interfaceNamed(tunnel->name)->rxPackets >= tunnel->rxPackets + 5,
                                 10000);
        QVERIFY(ns_->interfaceNamed(tunnel->name)->txBytes > tunnel->txBytes);

        // A connect while up goes through "starting" again.
        daemon_->request("connect");
        // The log is counted because the status can't show the change: it already reads "up" from
        // the first connect, so a comparison with "up" would pass before the daemon had even seen
        // the request.
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->log().count("status: up"), 2, 30000);
        QCOMPARE(daemon_->log().count("status: starting"), 2);
        QCOMPARE(daemon_->status(), QStringLiteral("up"));

        daemon_->request("stop");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        // Checked once, without waiting: by the time the daemon reports "idle", the interface and
        // the engines must already be gone.
        QVERIFY(!ns_->interfaceWithAddress(kTunnelAddress));
        QVERIFY(simulatedEngines(*ns_).isEmpty());
        QVERIFY(!QFile::exists(daemon_->controlPath("stop")));
    }

    // Each row names a fault and a piece of the log line that must explain it. Matching the reason
    // as well as the status keeps a row from passing because the daemon failed over something
    // else.
    void refusesUnsafeControlFiles_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("logLine");
        QTest::newRow("unknown protocol word") << Fault::UnknownProtocol << QByteArray("unknown protocol");
        QTest::newRow("protocol links to a valid word outside")
            << Fault::ProtocolLink << QByteArray("protocol is a symbolic link");
        QTest::newRow("engine configuration links outside")
            << Fault::ConfigLink << QByteArray("solvane.json is a symbolic link");
        QTest::newRow("engine configuration oversized")
            << Fault::ConfigOversized << QByteArray("solvane.json is larger than");
        QTest::newRow("engine configuration hard-linked to a file outside")
            << Fault::ConfigHardLink << QByteArray("solvane.json has other hard links");
        QTest::newRow("engine configuration is a FIFO")
            << Fault::ConfigFifo << QByteArray("solvane.json is not a regular file");
        QTest::newRow("engine configuration of another user")
            << Fault::ConfigForeignOwner << QByteArray("solvane.json belongs to another user");
        QTest::newRow("server address followed by a command")
            << Fault::ServerIpWithCommand << QByteArray("server_ip is not an IPv4 address");
        QTest::newRow("connect request links outside")
            << Fault::ConnectLink << QByteArray("request connect refused: it is a symbolic link");
        // The log line here comes from the bad protocol word that this case also writes. The link
        // itself is judged by the checks on the status file and the decoy at the end of the test.
        QTest::newRow("status links outside") << Fault::StatusLink << QByteArray("unknown protocol");
    }

    void refusesUnsafeControlFiles() {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, logLine);
        const QString control = dir_->filePath("state/control");
        // The directory is made by hand because the faults have to be there before the daemon
        // starts, so that it meets them on its first look.
        QVERIFY(QDir().mkpath(control));
        QVERIFY(QFile::setPermissions(control, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A file the daemon must never open: its content would even be a valid protocol word.
        const QString outside = dir_->filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        const QString decoy = outside + "/decoy";
        const QByteArray decoyContent = "solvane";
        {
            QFile file(decoy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(decoyContent);
        }
        // Truncate lets a second write replace the first content in the same file. A failed check
        // in here returns from the lambda alone, so the test is marked as failed but goes on.
        const auto write = [&](const QString& name, const QByteArray& content) {
            QFile file(control + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(content), content.size());
        };
        // symlink() fails if the name already exists, so the old file is removed first. For
        // "status" there is nothing to remove yet, and the result of remove() is ignored.
        const auto linkToDecoy = [&](const QString& name) {
            QFile::remove(control + "/" + name);
            QCOMPARE(::symlink(encode(decoy).constData(), encode(control + "/" + name).constData()), 0);
        };
        // A full set of settings and a waiting connect request come first, then the switch spoils
        // one part. As "connect" is already there at startup, the test never calls request().
        write("server_ip", "203.0.113.10");
        write("killswitch", "0");
        write("protocol", "solvane");
        write("solvane.json", "{}");
        write("connect", {});
        switch (fault) {
        case Fault::UnknownProtocol:
            write("protocol", "wireguard");
            break;
        case Fault::ProtocolLink:
            linkToDecoy("protocol");
            break;
        case Fault::ConfigLink:
            linkToDecoy("solvane.json");
            break;
        case Fault::ConfigOversized:
            // The padding is 262144 bytes and the JSON around it 14 more, 262158 in total. The
            // file is just over 256 KiB but still valid JSON, so its size is the reason to refuse
            // it.
            write("solvane.json", "{\"padding\":\"" + QByteArray(256 * 1024, 'x') + "\"}");
            break;
        case Fault::ConfigHardLink:
            QFile::remove(control + "/solvane.json");
            // A hard link is the same inode as the decoy and looks like an ordinary file; what
            // gives it away is a link count of 2. link() works here because both names lie in one
            // temporary directory.
            QCOMPARE(::link(encode(decoy).constData(), encode(control + "/solvane.json").constData()), 0);
            break;
        case Fault::ConfigFifo:
            QFile::remove(control + "/solvane.json");
            // Opening a FIFO for reading normally blocks until a writer appears. A daemon that
            // opened it like a plain file would hang and never reach "failed".
            QCOMPARE(::mkfifo(encode(control + "/solvane.json").constData(), 0600), 0);
            break;
        case Fault::ConfigForeignOwner:
            // The content stays as it was and just the owner changes, which the test can do
            // because it runs as root.
            QCOMPARE(::chown(encode(control + "/solvane.json").constData(), 65534, 65534), 0);
            break;
        case Fault::ServerIpWithCommand:
            // The first line alone is a valid address, so the row passes only if the whole content
            // is checked and not just its beginning.
            write("server_ip", "203.0.113.10\nflush ruleset");
            break;
        case Fault::ConnectLink:
            linkToDecoy("connect");
            break;
        case Fault::StatusLink:
            // The bad protocol word makes the daemon report "failed", and so makes it write a
            // status at the name where the link stands.
            linkToDecoy("status");
            write("protocol", "wireguard");
            break;
        }

        // Watched from here on: any open, read, write or change of the outside folder or file shows.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Following any of the links, or opening the hard link, reaches this inode and raises an
        // event here, even if the content is left as it was.
        QVERIFY(inotify_add_watch(watch, encode(decoy).constData(), IN_ALL_EVENTS) >= 0);
        // The watch on the folder adds what the one on the file can't show, such as a new file
        // created beside the decoy.
        QVERIFY(inotify_add_watch(watch, encode(outside).constData(), IN_ALL_EVENTS) >= 0);

        startDaemon({"--engine", "simulate"});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("failed"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->log().contains(logLine), 10000);
        QVERIFY2(!daemon_->log().contains("status: up"), daemon_->log().constData());
        QVERIFY(!ns_->interfaceWithAddress(kTunnelAddress));
        // A refused request is used up as well. exists() follows links and the decoy does exist,
        // so a "connect" link left in place would be noticed too.
        QVERIFY(!QFile::exists(control + "/connect"));

        // The status is a root-owned file of the directory, not whatever a link pointed at.
        struct stat status {};
        // lstat() looks at the entry itself. stat() would follow a remaining link and report the
        // decoy, which is a regular file and would pass.
        QCOMPARE(::lstat(encode(control + "/status").constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));

        char events[4096];
        // The descriptor is non-blocking, so with no event queued read() returns -1 at once, and
        // any event gives a positive count. This has to come before the decoy is opened below,
        // because the test's own open would raise an event.
        const ssize_t pending = ::read(watch, events, sizeof events);
        ::close(watch);
        QVERIFY2(pending < 0, "something opened or changed the file or folder outside the control directory");
        QFile file(decoy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), decoyContent);
    }

    void reportsEngineFailures_data() {
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("logLine");
        QTest::newRow("engine exits at once")
            << QByteArray("/bin/false run -c {solvane.json}") << QStringList{}
            << QByteArray("an engine exited with status 1");
        // The engine outlives the test's patience, so the daemon's own limit has to end the
        // attempt. Two seconds keeps that well inside the 20 seconds the test waits for "failed".
        QTest::newRow("engine never brings the tunnel up")
            << QByteArray("/bin/sleep 600") << QStringList{"--up-timeout", "2"}
            << QByteArray("the tunnel did not come up in time");
        QTest::newRow("engine program missing") << QByteArray("/nonexistent/kestrow-engine") << QStringList{}
                                                << QByteArray("an engine could not be started");
    }

    void reportsEngineFailures() {
        QFETCH(QByteArray, engine);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, logLine);
        const QString config = dir_->filePath("engines.conf");
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file ties a protocol word to a command line, for example "solvane /bin/sleep
            // 600". The line before it starts with "#" and has to be passed over.
            file.write("# the engine under test\nsolvane " + engine + "\n");
        }
        startDaemon(QStringList{"--engine-config", config} + arguments);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        writeConnectSettings(*daemon_, false, "203.0.113.10");
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("failed"), 20000);
        QVERIFY2(daemon_->log().contains(logLine), daemon_->log().constData());
        // Nothing but the daemon is left running.
        QTRY_COMPARE_WITH_TIMEOUT(ns_->processes().size(), 1, 10000);
    }

    // A folder (or anything else) at a request's name is refused once and taken out of the way; the
    // status is written once, and nothing more happens until the next real request.
    void refusesAFolderAtARequestNameOnce_data() {
        // The filled folder is a case of its own because rmdir() works on empty folders alone, so
        // the daemon needs another way to clear that name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");
        QTest::newRow("empty connect folder") << QStringLiteral("connect") << false;
        QTest::newRow("connect folder with files in it") << QStringLiteral("connect") << true;
        QTest::newRow("empty stop folder") << QStringLiteral("stop") << false;
    }

    void refusesAFolderAtARequestNameOnce() {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        startDaemon({"--engine", "simulate"});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        const QString control = dir_->filePath("state/control");
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The status is written by a rename from a fresh name; the kernel merges a repeated event into the
        // one before it, so the source's event is watched too.
        QVERIFY(inotify_add_watch(watch, encode(control).constData(), IN_MOVED_FROM | IN_MOVED_TO) >= 0);

        // Made under another name and renamed into place, or the daemon could take it away half-made.
        const QString made = control + "/.folder";
        // mkpath() creates missing parents, so "/.folder/inner" makes both levels at once, while
        // an empty suffix makes just the outer folder.
        QVERIFY(QDir().mkpath(made + (filled ? "/inner" : "")));
        if (filled) {
            QFile file(made + "/inner/file");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(::rename(encode(made).constData(), encode(control + "/" + name).constData()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("failed"), 10000);
        const QByteArray refusal = "request " + name.toUtf8() + " refused: it is not a regular file";
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->log().contains(refusal), 10000);

        // Once refused, the entry is done with: no status written again, no line logged about it again.
        const auto statusWrites = [&] {
            // Empties the event queue and returns how many renames onto "status" it held since the
            // last call. The matching IN_MOVED_FROM events are read but not counted; they sit
            // between two equal events and keep the kernel from merging them.
            int writes = 0;
            // The bytes are read in place as inotify_event records, so the buffer needs that
            // type's alignment.
            alignas(inotify_event) char buffer[4096];
            // One read() can return several events. The loop ends when the queue is empty and the
            // non-blocking read() gives -1.
            for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
                for (char* at = buffer; at < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    // The name field is padded with zero bytes. QByteArray stops at the first one,
                    // so the comparison sees just the name.
                    writes +=
                        (event->mask & IN_MOVED_TO) && event->len > 0 && QByteArray(event->name) == "status";
                    // Records vary in length: a 16-byte header, then "len" bytes of padded name. A
                    // name field of 16 bytes, for example, puts the next record 32 bytes on.
                    at += sizeof(inotify_event) + event->len;
                }
            return writes;
        };
        // The result is dropped on purpose: this clears the events of the refusal itself, so the
        // next call counts just what follows.
        statusWrites();
        const QByteArray logBefore = daemon_->log();
        // A request made after the refusal is the barrier: by the time it is answered, a daemon still busy
        // with the refused entry would have written its status and its refusal again.
        daemon_->request("stop");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        // The single write allowed is the "idle" that answers the stop request. A second one would
        // mean that the daemon handled the refused entry again.
        QCOMPARE(statusWrites(), 1);
        ::close(watch);
        // Cuts off what was logged before the snapshot, which works because this short log has
        // only grown since then.
        const QByteArray since = daemon_->log().mid(logBefore.size());
        QVERIFY2(!since.contains(refusal) && !since.contains("status: failed"), since.constData());
        QCOMPARE(daemon_->log().count(refusal), 1);
        QCOMPARE(daemon_->log().count("status: failed"), 1);
        QVERIFY(!QFileInfo::exists(control + "/" + name));

        // A full connect at the end shows that the refusal left the daemon able to serve normal
        // requests.
        writeConnectSettings(*daemon_, false, "203.0.113.10");
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("up"), 30000);
    }

    void replacesAFolderAtTheStatus() {
        const QString control = dir_->filePath("state/control");
        // The folder is there before the daemon starts and isn't empty. A file can't be renamed
        // over a folder, so the daemon has to clear the name before "idle" can be read from it.
        QVERIFY(QDir().mkpath(control + "/status/inner"));
        QVERIFY(QFile::setPermissions(control, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        startDaemon({"--engine", "simulate"});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
    }

    // Engine output fills the same file as the daemon's log; the file stays small however much comes.
    void keepsItsLogSmall() {
        const QString config = dir_->filePath("engines.conf");
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 48 blocks of 64 KiB are 3 MiB of zero bytes without a line break, three times the
            // size allowed below. dd then exits without bringing up a tunnel, so the connect ends
            // in "failed".
            file.write("solvane /bin/dd if=/dev/zero bs=64k count=48\n");
        }
        startDaemon({"--engine-config", config});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        writeConnectSettings(*daemon_, false, "203.0.113.10");
        daemon_->request("connect");
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("failed"), 20000);
        // This line is written after the flood, so finding it shows that trimming the log keeps
        // the newest part.
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->log().contains("status: failed"), 10000);
        const qint64 size = QFileInfo(dir_->filePath("daemon.log")).size();
        QVERIFY2(size <= 1024 * 1024, qPrintable(QString::number(size)));
        QVERIFY(daemon_->log().contains("older lines were dropped"));
    }

    // Only what the client writes starts an engine; anything else leaves "failed" and a reason in the log.
    void takesOnlyTheClientsEngineFiles_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("solvane");
        QTest::addColumn<QByteArray>("nembra");
        QTest::addColumn<QByteArray>("refusal");
        // An empty refusal tells the test function to expect "up". A null "nembra" value means
        // that no "nembra.conf" is written.
        const QByteArray accepted;
        const json localSocks = {
            {"type", "socks"}, {"tag", "socks-in"}, {"listen", "127.0.0.1"}, {"listen_port", 1080}};

        QTest::newRow("the client's configuration")
            << "solvane" << hostEngineConfig(clientConfig().dump()) << QByteArray() << accepted;
        // The inbound is added before the host's steps, as if the application had sent it.
        // withInbound() adds it after them.
        json withSocks = clientConfig();
        withSocks["inbounds"].push_back(localSocks);
        QTest::newRow("a received configuration with a local socks inbound")
            << "solvane" << hostEngineConfig(withSocks.dump()) << QByteArray() << accepted;
        QTest::newRow("the client's stealth bridge and profile")
            << "nembra" << hostNembraBridge() << hostNembraProfile() << accepted;

        // The number in the message depends on how many inbounds the client's configuration
        // already has. If the client starts to write another one, the expected texts of the rows
        // that append an inbound shift with it.
        QTest::newRow("socks inbound on every IPv4 address")
            << "solvane" << withInbound({{"type", "socks"}, {"listen", "0.0.0.0"}, {"listen_port", 1080}})
            << QByteArray() << QByteArray("solvane.json inbound 2 listens beyond loopback");
        QTest::newRow("http inbound on every IPv6 address")
            << "solvane" << withInbound({{"type", "http"}, {"listen", "::"}, {"listen_port", 8080}})
            << QByteArray() << QByteArray("solvane.json inbound 2 listens beyond loopback");
        // A missing address gets the same refusal as an open one: the daemon must not assume
        // loopback when nothing is said.
        QTest::newRow("socks inbound without a listen address")
            << "solvane" << withInbound({{"type", "socks"}, {"listen_port", 1080}}) << QByteArray()
            << QByteArray("solvane.json inbound 2 listens beyond loopback");
        // The address is loopback, so the type is the one reason left for refusing this inbound.
        QTest::newRow("inbound of a type the client never writes")
            << "solvane"
            << withInbound({{"type", "shadowsocks"},
                            {"listen", "127.0.0.1"},
                            {"listen_port", 8388},
                            {"password", "x"}})
            << QByteArray() << QByteArray("solvane.json inbound 2 is of a type the client never writes");
        QTest::newRow("a second tun inbound")
            << "solvane" << withInbound({{"type", "tun"}, {"address", json::array({"10.9.0.1/30"})}})
            << QByteArray() << QByteArray("solvane.json has more than one tun inbound");
        // The edit relies on the tun inbound being the first in the list, which is also the
        // inbound the refusal names.
        QTest::newRow("tun inbound with an option the client never sets")
            << "solvane" << edited([](json& config) { config["inbounds"][0]["auto_redirect"] = true; })
            << QByteArray()
            << QByteArray("solvane.json the tun inbound has the member \"auto_redirect\", which the client "
                          "never writes");
        QTest::newRow("log written to a file")
            << "solvane" << edited([](json& config) { config["log"]["output"] = "/etc/cron.d/kestrow"; })
            << QByteArray() << QByteArray("solvane.json has the member \"output\", which names a file");
        // This member sits deeper than the one in the row above, yet the expected message has the
        // same form, so the check has to reach nested objects and arrays.
        QTest::newRow("certificate read from a file")
            << "solvane"
            << edited([](json& config) { config["outbounds"][0]["tls"]["certificate_path"] = "/etc/shadow"; })
            << QByteArray()
            << QByteArray("solvane.json has the member \"certificate_path\", which names a file");
        QTest::newRow("connections made from another network namespace")
            << "solvane" << edited([](json& config) { config["outbounds"][1]["netns"] = "/proc/1/ns/net"; })
            << QByteArray() << QByteArray("solvane.json has the member \"netns\", which names a file");
        QTest::newRow("rule matching a program's path") << "solvane" << edited([](json& config) {
            config["route"]["rules"].push_back(
                {{"process_path", json::array({"/usr/bin/ssh"})}, {"outbound", "direct"}});
        }) << QByteArray() << QByteArray("solvane.json has the member \"process_path\", which names a file");
        QTest::newRow("controller open to the network")
            << "solvane" << edited([](json& config) {
                   config["experimental"] = {{"clash_api", {{"external_controller", "0.0.0.0:9090"}}}};
               })
            << QByteArray()
            << QByteArray(
                   "solvane.json has the top-level member \"experimental\", which the client never writes");
        QTest::newRow("outbound of a type the client never writes") << "solvane" << edited([](json& config) {
            config["outbounds"].push_back({{"type", "tor"}, {"tag", "tor"}});
        }) << QByteArray() << QByteArray("solvane.json outbound 4 is of a type the client never writes");
        // JSON names are case-sensitive, so these are two different members. A reader that ignores
        // case could take the second for "listen" and open the proxy to the network.
        QTest::newRow("member name in another case")
            << "solvane" << withInbound({{"type", "socks"}, {"listen", "127.0.0.1"}, {"Listen", "0.0.0.0"}})
            << QByteArray() << QByteArray("solvane.json has a member name the client never writes");
        QByteArray twice = withInbound(localSocks);
        // A JSON object in memory can't hold one name twice, so the text is edited instead. The
        // open address comes first and loopback last, so a parser that keeps the last value would
        // see nothing wrong. The search text relies on dump() writing no spaces.
        twice.replace(R"("listen":"127.0.0.1")", R"("listen":"0.0.0.0","listen":"127.0.0.1")");
        QTest::newRow("member given twice") << "solvane" << twice << QByteArray()
                                            << QByteArray("solvane.json has a member twice in one object");
        // The backend's stealth profile carries a "_kind" of its own, which takes it down the engine path.
        json steered = nembraProfile();
        steered["_kind"] = "solvane";
        // The inner braces are name and value pairs, the next level makes them an object and the
        // outer level an array with that one object, which is the shape of an inbound list.
        steered["inbounds"] = {{{"type", "socks"}, {"listen", "0.0.0.0"}, {"listen_port", 1080}}};
        steered["outbounds"] = {
            {{"type", "vless"}, {"server", "nb-ams-01.kestrow.net"}, {"server_port", 443}}};
        // The profile passes through the client's and the host's own functions, not through
        // edited(), so the row tests what they really make of it.
        QTest::newRow("a stealth profile steered onto the engine path")
            << "solvane"
            << hostEngineConfig(kestrow::VpnConfigBuilder::buildNembraConfig(steered).toStdString())
            << QByteArray()
            << QByteArray("solvane.json has the top-level member \"_kind\", which the client never writes");
        QTest::newRow("not JSON") << "solvane" << QByteArray("inbounds: [tun]") << QByteArray()
                                  << QByteArray("solvane.json is not a JSON object");
        QByteArray openProxy = hostNembraProfile();
        // If the builder ever spells this line differently, nothing is replaced, the daemon
        // accepts the unchanged profile and the row fails. The text here then has to follow the
        // builder.
        openProxy.replace("socks = 127.0.0.1:10809", "socks = 0.0.0.0:10809");
        QTest::newRow("stealth proxy offered beyond loopback")
            << "nembra" << hostNembraBridge() << openProxy
            << QByteArray("nembra.conf offers its proxy beyond loopback");
        QTest::newRow("stealth profile with a setting the client never writes")
            << "nembra" << hostNembraBridge() << hostNembraProfile() + "log = /var/log/kestrow.log\n"
            << QByteArray("nembra.conf has a setting the client never writes");
    }

    void takesOnlyTheClientsEngineFiles() {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, solvane);
        QFETCH(QByteArray, nembra);
        QFETCH(QByteArray, refusal);
        startDaemon({"--engine", "simulate"});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        // The files are written one by one instead of through writeConnectSettings(), so that the
        // daemon gets exactly the bytes of the row.
        daemon_->write("server_ip", QByteArray::fromStdString(kServerIp));
        daemon_->write("killswitch", "0");
        daemon_->write("solvane.json", solvane);
        // Asks for null, not empty, so a row could still hand over an empty "nembra.conf".
        if (!nembra.isNull())
            daemon_->write("nembra.conf", nembra);
        daemon_->write("protocol", protocol.toUtf8());
        daemon_->request("connect");
        // Waits for either outcome, so a row with the wrong result fails as soon as the daemon
        // decides and not after the full 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->status() == "up" || daemon_->status() == "failed", 30000);
        if (refusal.isEmpty()) {
            QCOMPARE(daemon_->status(), QStringLiteral("up"));
            return;
        }
        QCOMPARE(daemon_->status(), QStringLiteral("failed"));
        QVERIFY2(daemon_->log().contains("connect refused: " + refusal), daemon_->log().constData());
        // The refusal has to come before any engine starts, or must leave none behind.
        QVERIFY(simulatedEngines(*ns_).isEmpty());
        QVERIFY(!ns_->interfaceWithAddress(kTunnelAddress));
    }

    // An engine reports who it runs as and reads the configuration it is handed.
    void runsEnginesAsAnUnprivilegedUserWithNetworkCapabilities() {
        const QString config = dir_->filePath("engines.conf");
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // grep stands in for the engine: -H names the file of each match and -o prints just
            // the matched part. The pattern finds the identity and capability lines in the
            // process's own status and the word "inbounds" in the configuration. It holds no
            // blanks, so it stays one argument when the line is split at blanks.
            file.write(
                "solvane /bin/grep -H -o -E ^(Uid|Gid|Groups|CapInh|CapPrm|CapEff|CapBnd|CapAmb):.*|inbounds "
                "/proc/self/status {solvane.json}\n");
        }
        startDaemon({"--engine-config", config});
        QTRY_COMPARE_WITH_TIMEOUT(daemon_->status(), QStringLiteral("idle"), 10000);
        writeConnectSettings(*daemon_, false, "203.0.113.10");
        daemon_->request("connect");
        // grep exits with 0 only if something matched and no file gave an error, so this line also
        // shows that the engine could read its configuration.
        QTRY_VERIFY_WITH_TIMEOUT(daemon_->log().contains("an engine exited with status 0"), 20000);

        // getpwnam() returns a pointer to storage that a later call may overwrite, so the two
        // numbers are copied right away. They are looked up because the ids of "nobody" differ
        // between systems.
        const passwd* nobody = getpwnam("nobody");
        QVERIFY(nobody);
        const QByteArray uid = QByteArray::number(nobody->pw_uid);
        const QByteArray gid = QByteArray::number(nobody->pw_gid);
        const auto fields = reportedStatus(daemon_->log());
        const auto field = [&](const QByteArray& name) {
            const auto found = fields.find(name);
            // A missing field gives a visible marker instead of an empty value. Otherwise a log
            // without a "Groups" line would pass as an engine without groups.
            return found == fields.end() ? QByteArray("(missing)") : found->second;
        };
        // The kernel prints the real, effective, saved and file system id in that order, separated
        // by tabs. All four must match, since a remaining saved id of 0 would let the engine
        // become root again.
        QCOMPARE(field("Uid"), uid + "\t" + uid + "\t" + uid + "\t" + uid);
        QCOMPARE(field("Gid"), gid + "\t" + gid + "\t" + gid + "\t" + gid);
        QCOMPARE(field("Groups"), QByteArray());
        // CAP_NET_BIND_SERVICE (10) and CAP_NET_ADMIN (12), and not one capability more.
        for (const QByteArray name : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
            QCOMPARE(field(name), QByteArray("0000000000001400"));
        // The name that grep printed shows what "{solvane.json}" turned into: the path of an
        // already open descriptor, not the file's path in the control directory.
        QVERIFY2(daemon_->log().contains("/proc/self/fd/3:inbounds"), daemon_->log().constData());
    }

private:
    // Called once a test has put its files in place. "state" is the folder whose "control"
    // subfolder the tests fill, and "daemon.log" takes the output of both the daemon and the
    // engines.
    void startDaemon(const QStringList& arguments) {
        daemon_ = std::make_unique<HelperDaemon>(*ns_, dir_->filePath("state"), dir_->filePath("daemon.log"),
                                                 arguments);
    }

    // Members are destroyed in reverse order, so the daemon goes before the namespace and the
    // directory it uses, the same order as in cleanup().
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<NetworkNamespace> ns_;
    std::unique_ptr<HelperDaemon> daemon_;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(HelperControlTest)
#include "HelperControlTest.moc"
