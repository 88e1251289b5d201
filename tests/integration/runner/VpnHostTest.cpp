// The VPN host's connect and disconnect sequences through kestrow-vpnhost, against a scripted fake of
// the privileged helper that answers in the control directory: every reply and status event, and their
// order.
#include "FakeHelper.h"
#include "HostLines.h"
#include "VpnHostProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The server is a literal IPv4 address, so the "server_ip" that a connect leaves behind is known
// in advance. The inbound is of type "mixed" on purpose: connectThenDisconnect expects "tun" in
// the engine file, which shows that the host rewrote the inbound and did not copy the input.
const json kSolvaneConfig = {
    {"inbounds", json::array({{{"type", "mixed"}, {"listen", "127.0.0.1"}, {"listen_port", 10808}}})},
    {"outbounds", json::array({{{"type", "vless"}, {"server", "127.0.0.1"}, {"server_port", 8443}}})},
};

// A missing or unreadable file gives a null string, which compares equal to an empty one. A
// comparison with non-empty text therefore fails for an absent file too, but a check that
// something is not contained passes for it and needs a separate test for emptiness.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// /etc/machine-id as the host reports it: upper case, 8-4-4-4-12; null when the file holds no such id.
json machineUuid() {
    // Trimming drops the newline at the end of the file, and the upper-casing has to come before
    // the match because the pattern accepts upper-case digits only.
    const QString id = readFile("/etc/machine-id").trimmed().toUpper();
    if (!QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch())
        return nullptr;
    // The last group takes whatever follows position 20, which is 12 digits once the length is
    // known to be 32. For example 0123456789abcdef0123456789abcdef becomes
    // 01234567-89AB-CDEF-0123-456789ABCDEF.
    return QStringList{id.mid(0, 8), id.mid(8, 4), id.mid(12, 4), id.mid(16, 4), id.mid(20)}
        .join(u'-')
        .toStdString();
}

// An engines folder inside `dir` whose installer is a script running `installer` (none when empty). Its
// name holds a blank, a quote and a command substitution, none of which may change on the way.
QString enginesFolder(const QTemporaryDir& dir, const QByteArray& installer) {
    const QString engines = dir.filePath("o'neil $(touch pwned)/engines");
    QDir().mkpath(engines);
    // The folder exists even without an installer, so a failure in that case is about the missing
    // program and not about a missing folder.
    if (installer.isEmpty())
        return engines;
    QFile script(engines + "/kestrow-install-helper");
    if (script.open(QIODevice::WriteOnly))
        script.write("#!/bin/sh\n" + installer + "\n");
    // The script has to be closed before anyone runs it: Linux refuses to execute a file that is
    // still open for writing, and the buffered text might not have reached the disk yet.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return engines;
}

} // namespace

// Each test starts a host process of its own, so no setting or tunnel state carries over from one
// test to the next. The slots ending in _data supply the rows for the slot of the same name.
// Output is read line by line, so the order of the expectations is itself part of what is tested,
// including whether the reply to a call comes before or after the status event that goes with it.
class VpnHostTest : public QObject {
    Q_OBJECT
private slots:
    void connectThenDisconnect() {
        if (geteuid() != 0)
            QSKIP("the host counts only root's kestrow-helperd");
        // The host comes first because the helper objects need its state and control directories.
        // Locals are destroyed in reverse order, so the scripted helper goes away before the host
        // does.
        VpnHostProcess host;
        InstalledHelper installed(host.stateDir());
        // One answer ends in a newline and the other does not; the host has to recognise both
        // forms.
        ScriptedHelper helper(host.controlDir(), {"starting", "up\n"});
        // Subscribing comes before the call, so that the first status event, "connecting", is
        // already delivered to the test.
        host.listen("com.harbex/vpn/events");

        const int connect =
            host.call("connect", {{"config", kSolvaneConfig.dump()}, {"serverName", "Frankfurt"}});
        EXPECT_LINE(host, statusEvent("connecting"));
        EXPECT_LINE(host, statusEvent("connected"));
        // On success the reply follows the final status event. On failure it is the other way
        // round: the error reply comes first and "failed" after it.
        EXPECT_LINE(host, json{{"id", connect}, {"result", nullptr}});

        QCOMPARE(readFile(host.controlDir() + "/server_ip"), QString("127.0.0.1"));
        // The test never sets the kill switch, so "0" shows that a connect writes the flag even at
        // its default.
        QCOMPARE(readFile(host.controlDir() + "/killswitch"), QString("0"));
        QCOMPARE(readFile(host.controlDir() + "/protocol"), QString("solvane"));
        const json engine = json::parse(readFile(host.controlDir() + "/solvane.json").toStdString());
        // The configuration passed in had "mixed" here.
        QVERIFY(engine["inbounds"][0]["type"] == "tun");

        const int disconnect = host.call("disconnect");
        EXPECT_LINE(host, statusEvent("disconnecting"));
        EXPECT_LINE(host, statusEvent("idle"));
        EXPECT_LINE(host, json{{"id", disconnect}, {"result", nullptr}});
    }

    // A helper that fails at once, one that never answers and one that answers garbage: each connect ends
    // as a failed start, the last two when the waits for "starting" (4 s) and "up" (30 s) run out.
    void helperFailureIsStartFailed_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("helper fails") << QStringList{"starting", "failed"};
        QTest::newRow("helper silent") << QStringList{};
        // Neither text is a status the host knows. The escape ends after 01 because the next
        // letter, r, is not a hexadecimal digit, so the first answer holds a single control
        // character in place of the "a".
        QTest::newRow("helper writes garbage") << QStringList{"st\x01rting", "{\"up\": true}"};
    }
    void helperFailureIsStartFailed() {
        QFETCH(QStringList, answers);
        if (geteuid() != 0)
            QSKIP("the host counts only root's kestrow-helperd");
        VpnHostProcess host;
        InstalledHelper installed(host.stateDir());
        ScriptedHelper helper(host.controlDir(), answers);
        host.listen("com.harbex/vpn/events");
        const int connect = host.call("connect", {{"config", kSolvaneConfig.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        // This reply may take as long as the host's own waits in the rows without a usable answer,
        // and the client still gets the same code and message as when the helper reports a failure
        // itself.
        QCOMPARE(
            host.next(),
            std::optional(json{
                {"id", connect},
                {"error",
                 {{"code", "START_FAILED"}, {"message", "Tunnel did not come up"}, {"details", nullptr}}}}));
        // The event carries the reply's code in lower case, here start_failed for START_FAILED.
        EXPECT_LINE(host, statusEvent("failed", "start_failed"));
    }

    // Nothing here gets as far as looking for a helper process, so the test does not need root.
    void refusalsBeforeTheHelperIsAsked() {
        VpnHostProcess host;
        host.listen("com.harbex/vpn/events");
        // No arguments at all, arguments without "config", and a "config" that is not a string.
        // The test is subscribed to status events, yet the next line is the reply itself: bad
        // arguments are refused before "connecting" is announced, and no "failed" follows.
        for (const json& args : {json(nullptr), json{{"serverName", "x"}}, json{{"config", 7}}}) {
            const int id = host.call("connect", args);
            EXPECT_LINE(
                host,
                json{{"id", id},
                     {"error",
                      {{"code", "INVALID_ARGS"}, {"message", "config required"}, {"details", nullptr}}}});
        }
        // The address is well formed but IPv6 only, and the host reports it as a server it could
        // not resolve. It goes through switchServer, which announces "connecting" and fails in the
        // same way as connect.
        const json ipv6Only = {
            {"outbounds", json::array({{{"type", "vless"}, {"server", "::1"}, {"server_port", 443}}})}};
        const int id = host.call("switchServer", {{"config", ipv6Only.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        QCOMPARE(
            host.next(),
            std::optional(json{
                {"id", id},
                {"error",
                 {{"code", "DNS_FAILED"}, {"message", "Could not resolve server"}, {"details", nullptr}}}}));
        EXPECT_LINE(host, statusEvent("failed", "dns_failed"));
        // The server address is settled before anything is written, so a refused start leaves the
        // control directory without files for a helper to pick up.
        QCOMPARE(QDir(host.controlDir()).entryList(QDir::Files), QStringList());
    }

    // No helper installed: the administrator's answer and then the installer's decide.
    void helperInstallOutcomes_data() {
        // The columns are the administrator's answer, the body of the installer script, and then
        // the reply's code, its message and the error named in the "failed" event.
        QTest::addColumn<AdministratorPrompt::Answer>("answer");
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        using Answer = AdministratorPrompt::Answer;
        // The installer would succeed here, so the error can come only from the prompt. Dismissing
        // it has a code of its own, apart from being refused in the next row.
        QTest::newRow("prompt dismissed") << Answer::Dismiss << QByteArray("exit 0") << "AUTH_CANCELLED"
                                          << "Administrator authorization was declined"
                                          << "auth_cancelled";
        // The error text of the refused authorization is passed on as the message, with its inner
        // blank line kept.
        QTest::newRow("not authorised")
            << Answer::Refuse << QByteArray("exit 0") << "HELPER_INSTALL_FAILED"
            << "Error executing command as another user: Not authorized\n\nThis incident has been reported."
            << "helper_install_failed";
        // What the installer writes to its error output becomes the message, without the newline
        // that echo adds.
        QTest::newRow("installer fails")
            << Answer::Authenticate << QByteArray("echo 'engines folder not owned by root' >&2; exit 1")
            << "HELPER_INSTALL_FAILED"
            << "engines folder not owned by root"
            << "helper_install_failed";
        // With nothing on the error output the message is built from the exit status, so exit 3
        // gives "installer exited 3".
        QTest::newRow("installer fails silently")
            << Answer::Authenticate << QByteArray("exit 3") << "HELPER_INSTALL_FAILED"
            << "installer exited 3"
            << "helper_install_failed";
        // Exit status 4 is told apart from other failures: it gives NO_ENGINE, where status 1 or 3
        // gives HELPER_INSTALL_FAILED. The message still comes from the error output.
        QTest::newRow("no engine configured")
            << Answer::Authenticate
            << QByteArray("echo 'no VPN engine is configured: /e/engines.conf does not exist' >&2; exit 4")
            << "NO_ENGINE"
            << "no VPN engine is configured: /e/engines.conf does not exist"
            << "no_engine";
        // An exit status of 0 is not enough. This script starts no daemon, and the host reports
        // that instead of going on with the connect.
        QTest::newRow("daemon never starts")
            << Answer::Authenticate << QByteArray("exit 0") << "HELPER_INSTALL_FAILED"
            << "helper did not start after install"
            << "helper_install_failed";
        // %1: the installer's path.
        QTest::newRow("no installer") << Answer::Authenticate << QByteArray() << "HELPER_INSTALL_FAILED"
                                      << "Error accessing %1: No such file or directory"
                                      << "helper_install_failed";
    }
    void helperInstallOutcomes() {
        QFETCH(AdministratorPrompt::Answer, answer);
        QFETCH(QByteArray, installer);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        // Declared before the host so that it is destroyed after it: the folder and the installer
        // in it must exist for as long as the host may run them.
        QTemporaryDir dir;
        const QString engines = enginesFolder(dir, installer);
        const AdministratorPrompt prompt(answer);
        // The prompt supplies the environment in which the host meets the scripted administrator.
        // The engines folder is added to it, so the host finds this test's installer and not one
        // on the machine.
        QProcessEnvironment environment = prompt.environment();
        environment.insert("KESTROW_ENGINES_DIR", engines);
        VpnHostProcess host(environment);
        host.listen("com.harbex/vpn/events");

        const int id = host.call("connect", {{"config", kSolvaneConfig.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        EXPECT_LINE(
            host,
            json{{"id", id},
                 {"error",
                  {{"code", code.toStdString()},
                   {"message", message.replace("%1", engines + "/kestrow-install-helper").toStdString()},
                   {"details", nullptr}}}});
        EXPECT_LINE(host, statusEvent("failed", detail.toStdString()));
        // The helper question is settled before the host writes any configuration, so a failed
        // installation leaves no files behind.
        QCOMPARE(QDir(host.controlDir()).entryList(QDir::Files), QStringList());
    }

    // The installer is executed itself, with the engines folder as one argument however it is spelt.
    void installerGetsItsArgumentsUnchanged() {
        QTemporaryDir dir;
        const QString record = dir.filePath("arguments");
        // The script prints its own path and then its arguments, one per line. The record lies
        // beside the oddly named folder and not inside it, so plain single quotes are enough for
        // its path. The exit status 3 is there to be recognised in the reply.
        const QString engines =
            enginesFolder(dir, "printf '%s\\n' \"$0\" \"$@\" > '" + record.toUtf8() + "'; exit 3");
        const AdministratorPrompt prompt(AdministratorPrompt::Answer::Authenticate);
        QProcessEnvironment environment = prompt.environment();
        environment.insert("KESTROW_ENGINES_DIR", engines);
        VpnHostProcess host(environment);

        const int id = host.call("connect", {{"config", kSolvaneConfig.dump()}});
        // This test does not subscribe to status events, so the first line the host sends is the
        // reply to the call.
        const auto reply = host.next();
        QVERIFY(reply && (*reply)["id"] == id && (*reply)["error"]["message"] == "installer exited 3");
        // The empty last element only adds the final newline that printf writes. With user id 1000
        // the record ends in "1000", newline, "1", newline. An argument split at a blank, or a
        // substitution that was carried out, would change the lines and fail the comparison.
        QCOMPARE(readFile(record), QStringList({engines + "/kestrow-install-helper", engines,
                                                QString::number(getuid()), "1", ""})
                                       .join(u'\n'));
    }

    // Only root's process of exactly the daemon's name is the running helper. With a look-alike the host
    // asks to install the helper, and this administrator dismisses the prompt.
    void lookAlikesAreNotTheHelper_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("user");
        // The name is right and the owner wrong; in the next row the owner is right and the name
        // only contains the daemon's. The u suffix matters because a QTest row value must have
        // exactly the type of its column, here uint.
        QTest::newRow("another user's kestrow-helperd") << "kestrow-helperd" << 65534u;
        QTest::newRow("root's process with the name in its path") << "run-kestrow-helperd" << 0u;
    }
    void lookAlikesAreNotTheHelper() {
        if (geteuid() != 0)
            QSKIP("needs root to run processes as other users and as root");
        QFETCH(QString, name);
        QFETCH(uint, user);
        // The look-alike has to be running before the connect and stay alive until the host has
        // answered, which the scope of this object provides.
        const NamedProcess lookAlike(name, uid_t(user));
        QTemporaryDir dir;
        const AdministratorPrompt prompt(AdministratorPrompt::Answer::Dismiss);
        QProcessEnvironment environment = prompt.environment();
        environment.insert("KESTROW_ENGINES_DIR", enginesFolder(dir, "exit 0"));
        VpnHostProcess host(environment);
        // The version file makes the helper look installed, so that the running process is the
        // only thing left in question. Writing "1" and a newline gives 2 bytes.
        QFile version(host.stateDir() + "/version");
        QVERIFY(version.open(QIODevice::WriteOnly) && version.write("1\n") == 2);
        version.close();
        host.listen("com.harbex/vpn/events");

        const int id = host.call("connect", {{"config", kSolvaneConfig.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        // This error can come only from the dismissed prompt, so it proves that the host asked to
        // install the helper and did not take the look-alike for it.
        EXPECT_LINE(host, json{{"id", id},
                               {"error",
                                {{"code", "AUTH_CANCELLED"},
                                 {"message", "Administrator authorization was declined"},
                                 {"details", nullptr}}}});
    }

    // The nembra profile is written, the engine file cannot be (a folder stands in its place): the
    // sequence ends there and the older "protocol" stays.
    void failedConfigWriteKeepsWhatWasWritten() {
        if (geteuid() != 0)
            QSKIP("the host counts only root's kestrow-helperd");
        VpnHostProcess host;
        InstalledHelper installed(host.stateDir());
        // A folder of that name makes the write fail even for root, whom file permissions would
        // not stop.
        QVERIFY(QDir(host.controlDir()).mkdir("solvane.json"));
        // An older value is put in place so that a file left untouched can be told from one that
        // was never written.
        QFile protocol(host.controlDir() + "/protocol");
        QVERIFY(protocol.open(QIODevice::WriteOnly));
        protocol.write("solvane");
        protocol.close();
        host.listen("com.harbex/vpn/events");

        // Here the server is one string with host and port together, unlike the separate fields of
        // the other configuration.
        const json nembra = {
            {"_kind", "nembra"}, {"server", "127.0.0.1:8443"}, {"server_pub", "abc"}, {"sni", "cdn.example"}};
        const int id = host.call("connect", {{"config", nembra.dump()}});
        EXPECT_LINE(host, statusEvent("connecting"));
        const auto reply = host.next();
        QVERIFY(reply && (*reply)["id"] == id);
        QVERIFY((*reply)["error"]["code"] == "CONFIG_WRITE_FAILED");
        // The wording is left open; the test only asks that some explanation is given.
        QVERIFY(!(*reply)["error"]["message"].get<std::string>().empty());
        EXPECT_LINE(host, statusEvent("failed", "config_write_failed"));
        // These checks fix the order of the writes: nembra.conf comes before solvane.json, while
        // "protocol" and "connect" come after it. A helper therefore never sees a request that
        // belongs to a half-written configuration.
        QVERIFY(readFile(host.controlDir() + "/nembra.conf").contains("127.0.0.1"));
        QCOMPARE(readFile(host.controlDir() + "/protocol"), QString("solvane"));
        QVERIFY(!QFile::exists(host.controlDir() + "/connect"));
    }

    // With no status file the wait for the helper lasts its whole 8 s before "idle".
    void disconnectWithoutHelperWaitsItsLimit() {
        VpnHostProcess host;
        host.listen("com.harbex/vpn/events");
        const int id = host.call("disconnect");
        EXPECT_LINE(host, statusEvent("disconnecting"));
        // Seven seconds without a line, then "idle": a host that gave up early would fail here,
        // and the one second left keeps the check clear of the 8 s limit.
        QVERIFY(!host.next(7s));
        EXPECT_LINE(host, statusEvent("idle"));
        EXPECT_LINE(host, json{{"id", id}, {"result", nullptr}});
    }

    // Missing or mistyped arguments count as absent: the kill-switch flag stays, the excluded list and
    // start-at-login clear.
    void settersFollowTheirArgumentRules() {
        if (geteuid() != 0)
            QSKIP("the host counts only root's kestrow-helperd");
        QTemporaryDir home;
        QTemporaryDir bin;
        // A script with the name of the settings program, which leaves a file behind when it is
        // started. That file is how the test learns of the launch without opening a window.
        QFile settings(bin.filePath("nm-connection-editor"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("#!/bin/sh\ntouch \"" + home.filePath("settings-opened").toUtf8() + "\"\n");
        settings.close();
        settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment;
        // Sends the start-at-login entry into the temporary folder, away from the configuration of
        // the user who runs the test.
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // The test's folder comes first so that its script wins over an installed program of that
        // name. The system folders stay because the script itself needs touch.
        environment.insert("PATH", bin.path() + ":/usr/bin:/bin");
        VpnHostProcess host(environment);
        InstalledHelper installed(host.stateDir());
        ScriptedHelper helper(host.controlDir(), {"starting", "up"});
        const QString autostart = home.filePath("config/autostart/kestrow-vpn.desktop");

        // Without a subscription each call yields just its reply, so reading one line per call
        // keeps the two in step.
        const auto call = [&](const std::string& method, const json& args) {
            const int id = host.call(method, args);
            EXPECT_LINE(host, json{{"id", id}, {"result", nullptr}});
        };
        // The rows run in order against one host and build on each other. The first shows the
        // default, "0"; the second turns the flag on. The number, the string and the array then
        // have to leave it at "1", and only a real false brings it back to "0". Moving the
        // malformed rows before the second one would make them prove nothing about the flag being
        // kept.
        const struct {
            json args;
            const char* file;
        } killSwitch[] = {
            {json::object(), "0"},         {{{"enabled", true}}, "1"},  {{{"enabled", 1}}, "1"},
            {{{"enabled", "false"}}, "1"}, {json::array({false}), "1"}, {{{"enabled", false}}, "0"},
        };
        for (const auto& row : killSwitch) {
            call("setKillSwitch", row.args);
            QCOMPARE(readFile(host.controlDir() + "/killswitch"), QString(row.file));
        }

        call("setAutoConnect", {{"boot", true}});
        QVERIFY(QFile::exists(autostart));
        // "boot" is absent here, which counts as off and removes the entry that the call before
        // created.
        call("setAutoConnect", {{"networkChange", true}});
        QVERIFY(!QFile::exists(autostart));
        // The entry is already gone, so this shows that the number 1 is not taken for true and
        // does not create it again.
        call("setAutoConnect", {{"boot", 1}});
        QVERIFY(!QFile::exists(autostart));

        // The engine file of a successful connect; empty when the connect did not succeed.
        const auto connectAndReadEngine = [&]() -> QString {
            const int id = host.call("connect", {{"config", kSolvaneConfig.dump()}});
            // The function returns a value, so it cannot use QVERIFY, which leaves with a bare
            // return. It reports failure through the empty string, and callers have to check for
            // that.
            const auto reply = host.next();
            if (!reply || (*reply)["id"] != id || !reply->contains("result"))
                return {};
            return readFile(host.controlDir() + "/solvane.json");
        };
        // The list shows up in the engine file written by the next connect, so each change is
        // followed by a connect before the file is read.
        call("setSplitTunneling", {{"apps", json::array({"firefox", "thunderbird"})}});
        QVERIFY(connectAndReadEngine().contains("thunderbird"));
        // One entry of the wrong type discards the whole list: "firefox" is valid by itself but
        // must not appear either.
        call("setSplitTunneling", {{"apps", json::array({"firefox", 1})}});
        const QString engine = connectAndReadEngine();
        // A failed connect gives an empty string, which contains no "firefox" and would let the
        // next check pass for the wrong reason.
        QVERIFY(!engine.isEmpty());
        QVERIFY(!engine.contains("firefox"));

        call("openVpnSettings", nullptr);
        // The reply does not wait for the program to do its work, so the file is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("settings-opened")), 10000);
    }

    // Each record carries the application's icon from the icon theme as Base64 PNG data, 48 pixels square.
    void installedApplicationsComeFromDesktopEntries() {
        QTemporaryDir home;
        QTemporaryDir data;
        QDir().mkpath(data.filePath("applications"));
        QFile entry(data.filePath("applications/firefox.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The icon's name differs from the name of the entry, so the host has to follow the Icon
        // key to find the picture.
        entry.write("[Desktop Entry]\nType=Application\nName=Firefox\nExec=/usr/bin/firefox %u\n"
                    "Icon=org.example.firefox\n");
        entry.close();
        QFile index(data.filePath("icons/hicolor/index.theme"));
        // QFile does not create folders, so the path has to exist before the index can be opened.
        // It also holds the picture saved below.
        QVERIFY(QDir().mkpath(data.filePath("icons/hicolor/64x64/apps")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The theme offers 64 pixels only, so an answer of 48 pixels has to be scaled by the host.
        index.write("[Icon Theme]\nDirectories=64x64/apps\n[64x64/apps]\nSize=64\nType=Fixed\n");
        index.close();
        // One flat colour survives scaling unchanged, which makes the exact comparison of a pixel
        // possible afterwards.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(data.filePath("icons/hicolor/64x64/apps/org.example.firefox.png")));
        QProcessEnvironment environment;
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_DIRS", data.path());
        // Points at a folder that does not exist, so that applications installed for the user
        // running the test do not join the list.
        environment.insert("XDG_DATA_HOME", data.filePath("nothing-here"));
        VpnHostProcess host(environment);
        const int id = host.call("getInstalledApps");

        const auto reply = host.next();
        QVERIFY(reply);
        json answer = *reply;
        // The shape is checked first because the lines below index into the result and convert the
        // icon to a string.
        QVERIFY2(answer["result"].is_array() && answer["result"].size() == 1 &&
                     answer["result"][0]["icon"].is_string(),
                 reply->dump().c_str());
        const std::string icon = answer["result"][0]["icon"];
        // The encoded bytes depend on the PNG writer, so they are replaced by a fixed word and the
        // rest is compared exactly. The picture is checked on its own below.
        answer["result"][0]["icon"] = "PNG";
        QVERIFY2(
            answer ==
                json({{"id", id},
                      {"result",
                       json::array({{{"icon", "PNG"}, {"label", "Firefox"}, {"packageName", "firefox"}}})}}),
            reply->dump().c_str());
        // Data that cannot be decoded gives a null image, which the size check then catches.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(icon)), "PNG");
        QCOMPARE(sent.size(), QSize(48, 48));
        QCOMPARE(sent.pixelColor(24, 24), QColor(Qt::darkRed));
    }

    // These methods are answered without a helper, so the test runs for any user.
    void informationalMethods() {
        VpnHostProcess host;
        const json calls =
            json::array({"prepare", "isIgnoringBatteryOptimizations", "requestDisableBatteryOptimization",
                         "isRunning", "getDeviceId", "noSuchMethod"});
        // Entry i answers call i above, so the two lists have to be changed together. The device
        // id may be null on a machine without a usable id, and an unknown method is answered with
        // "notImplemented" in place of a result.
        const json expected = json::array({json{{"result", true}}, json{{"result", true}},
                                           json{{"result", nullptr}}, json{{"result", false}},
                                           json{{"result", machineUuid()}}, json{{"notImplemented", true}}});
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // The id is known only once the call is sent; the expected fields are then merged in
            // behind it.
            json answer = {{"id", host.call(calls[i].get<std::string>())}};
            answer.update(expected[i]);
            EXPECT_LINE(host, answer);
        }
        // The end of its input is the host's signal to quit, and it has to do so by itself within
        // the limit.
        host.closeInput();
        QVERIFY(host.waitForExit(10s));
    }
};

// No GUI application is created: QImage works without one, so the tests need no display.
QTEST_GUILESS_MAIN(VpnHostTest)
#include "VpnHostTest.moc"
