// kestrow-install-helper run as root inside a network namespace, with its systemd path switched off and
// its state directory in a temporary folder: it starts a working daemon once, hands the control directory
// to the user, refuses arguments that would let the caller choose what runs as root, and stops the daemon
// again when uninstalling. A release build's helper runs configured engines only. And the host's first
// connect, which runs it through the administrator's prompt.
#include "FakeHelper.h"
#include "HelperFixture.h"
#include "HostLines.h"
#include "NetworkNamespace.h"
#include "VpnHostProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

constexpr uid_t kUser = 65534;

} // namespace

class HelperInstallTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        ns_ = std::make_unique<NetworkNamespace>();
        stageEngines();
    }

    void cleanup() {
        ns_.reset();
        dir_.reset();
        QDir(stage_).removeRecursively();
    }

    void installsAndStartsTheHelperOnce() {
        const QString binaries = engines();
        const auto installed = install({binaries, QString::number(kUser), "1"});
        QVERIFY2(installed.exitCode == 0, installed.errorOutput.constData());

        QCOMPARE(readFile(state() + "/version").trimmed(), QByteArray("1"));
        struct stat control {};
        QCOMPARE(::lstat(QFile::encodeName(state() + "/control").constData(), &control), 0);
        QVERIFY(S_ISDIR(control.st_mode));
        QCOMPARE(control.st_uid, kUser);
        QCOMPARE(control.st_mode & 07777, mode_t(0700));
        QTRY_COMPARE_WITH_TIMEOUT(ns_->processes().size(), 1, 10000);

        // The detached daemon serves the control directory like any other.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(state() + "/control/status").trimmed(), QByteArray("idle"), 10000);
        for (const auto& [name, content] : {std::pair<QString, QByteArray>{"killswitch", "0"},
                                            {"server_ip", "203.0.113.10"},
                                            {"solvane.json", "{}"},
                                            {"protocol", "solvane"},
                                            {"connect", ""}})
            writeAs(kUser, state() + "/control/" + name, content);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(state() + "/control/status").trimmed(), QByteArray("up"), 30000);
        QVERIFY(ns_->interfaceWithAddress(kTunnelAddress));

        // A second run while the daemon runs starts no second one.
        const auto again = install({binaries, QString::number(kUser), "1"});
        QVERIFY2(again.exitCode == 0, again.errorOutput.constData());
        QCOMPARE(ns_->processes().size(), 2);

        writeAs(kUser, state() + "/control/stop", {});
        QTRY_COMPARE_WITH_TIMEOUT(readFile(state() + "/control/status").trimmed(), QByteArray("idle"), 10000);
        QVERIFY(!ns_->interfaceWithAddress(kTunnelAddress));
    }

    void uninstallStopsTheHelper() {
        const auto installed = install({engines(), QString::number(kUser), "1"});
        QVERIFY2(installed.exitCode == 0, installed.errorOutput.constData());
        QTRY_COMPARE_WITH_TIMEOUT(ns_->processes().size(), 1, 10000);

        const auto uninstalled = install({"--uninstall"});
        QVERIFY2(uninstalled.exitCode == 0, uninstalled.errorOutput.constData());
        QTRY_VERIFY_WITH_TIMEOUT(ns_->processes().isEmpty(), 10000);
        QVERIFY(!QFile::exists(state() + "/version"));
        // Nothing left to stop is no failure: the package's removal runs it whether or not a helper ran.
        const auto again = install({"--uninstall"});
        QVERIFY2(again.exitCode == 0, again.errorOutput.constData());
    }

    // Without the simulated engine nothing starts unless root configured an engine.
    void releaseBuildRunsConfiguredEnginesOnly_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("installer without an engine configuration")
            << "kestrow-install-helper" << QStringList{"--no-systemd", release(), QString::number(kUser), "1"}
            << 4 << ("no VPN engine is configured: " + release() + "/engines.conf does not exist").toUtf8();
        QTest::newRow("daemon asked for the simulated engine")
            << "kestrow-helperd" << QStringList{"--engine", "simulate"} << 2
            << QByteArray("this build has no simulated engine");
    }
    void releaseBuildRunsConfiguredEnginesOnly() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QVERIFY(QDir().mkpath(release()));
        for (const QString binary : {"kestrow-helperd", "kestrow-install-helper"})
            QVERIFY(QFile::copy(binaryPath(binary + "-release"), release() + "/" + binary));
        const auto result = ns_->run(
            QStringList{"env", "KESTROW_STATE_DIR=" + state(), release() + "/" + program} + arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.errorOutput.contains(message), result.errorOutput.constData());
        QVERIFY(!QFile::exists(state()));
        QVERIFY(ns_->processes().isEmpty());
    }

    void refusesUnsafeArguments_data() {
        const QString binaries = engines();
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("relative engines folder")
            << QStringList{"bin", "65534", "1"} << QByteArray("must be a plain absolute path");
        QTest::newRow("engines folder with a parent reference")
            << QStringList{binaries + "/../bin", "65534", "1"} << QByteArray("must be a plain absolute path");
        QTest::newRow("engines folder others can write")
            << QStringList{QDir::tempPath(), "65534", "1"} << QByteArray("writable by root only");
        QTest::newRow("engines folder without the daemon")
            << QStringList{stageFolder(), "65534", "1"} << QByteArray("does not exist");
        QTest::newRow("user id not a number")
            << QStringList{binaries, "nobody", "1"} << QByteArray("must be a decimal number");
        QTest::newRow("unknown contract version")
            << QStringList{binaries, "65534", "2"} << QByteArray("unsupported contract version");
        QTest::newRow("missing argument") << QStringList{binaries, "65534"} << QByteArray("usage");
    }

    void refusesUnsafeArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const auto result = install(arguments);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errorOutput.contains(message), result.errorOutput.constData());
        QVERIFY(!QFile::exists(state()));
        QVERIFY(ns_->processes().isEmpty());
    }

    // The first connect on a machine without the helper: the host has pkexec run the installer from the
    // engines folder, the installer starts the daemon, and the tunnel comes up. pkexec leaves the
    // installer only the machine's own state folder, so the host runs in a mount namespace of its own
    // where a folder of the test's covers /var/lib and no systemd is there to register with.
    void firstConnectInstallsTheHelper() {
        const AdministratorPrompt prompt(AdministratorPrompt::Answer::Authenticate);
        QProcessEnvironment environment = prompt.environment();
        environment.insert("KESTROW_ENGINES_DIR", engines());
        environment.insert("KESTROW_STATE_DIR", "/var/lib/kestrow-vpn");
        const QString mounts =
            "mount --bind \"$0\" /var/lib && "
            "{ [ ! -d /run/systemd ] || mount -t tmpfs tmpfs /run/systemd; } && exec \"$@\"";
        VpnHostProcess host(environment,
                            QStringList{NetworkNamespace::ipProgram()} +
                                ns_->execArguments({"unshare", "--mount", "--propagation", "private", "sh",
                                                    "-c", mounts, dir_->path()}));
        host.listen("com.harbex/vpn/events");

        const json config = {
            {"outbounds",
             json::array({{{"type", "vless"}, {"server", "127.0.0.1"}, {"server_port", 8443}}})}};
        const int connect = host.call("connect", {{"config", config.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        EXPECT_LINE(host, statusEvent("connected"));
        EXPECT_LINE(host, json{{"id", connect}, {"result", nullptr}});
        QCOMPARE(readFile(dir_->filePath("kestrow-vpn/version")).trimmed(), QByteArray("1"));
        QVERIFY(ns_->interfaceWithAddress(kTunnelAddress));

        const int disconnect = host.call("disconnect");
        EXPECT_LINE(host, statusEvent("disconnecting"));
        EXPECT_LINE(host, statusEvent("idle"));
        EXPECT_LINE(host, json{{"id", disconnect}, {"result", nullptr}});
        QVERIFY(!ns_->interfaceWithAddress(kTunnelAddress));
    }

private:
    QString state() const { return dir_->filePath("state"); }

    // The installer runs the daemon only from a folder that root alone can change, all the way up; the
    // build folder may live anywhere (under /tmp, say), so the binaries are staged under /run.
    static QString stageFolder() { return QStringLiteral("/run/kestrow-test-%1").arg(getpid()); }
    static QString engines() { return stageFolder() + "/engines"; }
    // The daemon and the installer as a release builds them.
    static QString release() { return stageFolder() + "/release"; }
    void stageEngines() {
        stage_ = stageFolder();
        QVERIFY(QDir().mkpath(engines()));
        for (const QString& folder : {stage_, engines()})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        for (const char* binary : {"kestrow-helperd", "kestrow-install-helper"}) {
            const QString target = engines() + "/" + binary;
            QFile::remove(target);
            QVERIFY(QFile::copy(binaryPath(binary), target));
        }
    }

    NetworkNamespace::Result install(const QStringList& arguments) const {
        return ns_->run(QStringList{"env", "KESTROW_STATE_DIR=" + state(),
                                    binaryPath("kestrow-install-helper"), "--no-systemd"} +
                        arguments);
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Written with the user's file ownership, as the client would: through a temporary file and a rename.
    static void writeAs(uid_t user, const QString& path, const QByteArray& content) {
        const QString temporary = path + ".tmp";
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
        file.close();
        QCOMPARE(::chown(QFile::encodeName(temporary).constData(), user, user), 0);
        QCOMPARE(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<NetworkNamespace> ns_;
    QString stage_;
};

QTEST_GUILESS_MAIN(HelperInstallTest)
#include "HelperInstallTest.moc"
