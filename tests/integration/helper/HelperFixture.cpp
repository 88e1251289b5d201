// Process handling and control-directory access for the helper tests.
#include "HelperFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrow::testing {

// Resolves against the folder of the running test executable, so the helper binaries must sit
// beside it.
QString binaryPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + "/" + name;
}

HelperDaemon::HelperDaemon(const NetworkNamespace& ns, const QString& stateDir, const QString& logPath,
                           const QStringList& arguments)
    : stateDir_(stateDir)
    , logPath_(logPath) {
    QDir().mkpath(stateDir);
    // Append mode lets both streams share one file and keeps earlier output: a daemon restarted on
    // the same path after crash() leaves both runs in log().
    process_.setStandardOutputFile(logPath, QIODevice::Append);
    process_.setStandardErrorFile(logPath, QIODevice::Append);
    process_.start(
        NetworkNamespace::ipProgram(),
        ns.execArguments(QStringList{binaryPath("kestrow-helperd"), "--state-dir", stateDir} + arguments));
    // This confirms only that the launching program started; callers poll status() until it is
    // non-empty before relying on the daemon.
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("kestrow-helperd did not start");
}

HelperDaemon::~HelperDaemon() {
    process_.terminate();
    // After crash() the process is already gone, so this returns false and the kill below has
    // nothing to act on.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void HelperDaemon::crash() {
    process_.kill();
    process_.waitForFinished(5000);
}

void HelperDaemon::write(const QString& name, const QByteArray& content) const {
    // The temporary sits in the control directory itself, so the rename stays on one filesystem
    // and readers see the old or the new content whole.
    const QString temporary = controlPath("." + name + ".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + temporary.toStdString());
    // Closing flushes QFile's buffer; renaming earlier could expose a partly written file.
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(controlPath(name)).constData()) != 0)
        throw std::runtime_error("cannot rename to " + name.toStdString());
}

QString HelperDaemon::status() const {
    const int fd =
        ::open(QFile::encodeName(controlPath("status")).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[64] = {};
    // Reads at most 63 bytes, so "up\n" gives "up"; an empty file or a failed read gives an empty
    // string.
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}

QByteArray HelperDaemon::log() const {
    QFile file(logPath_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts nothing by itself: the caller follows with request("connect").
void writeConnectSettings(const HelperDaemon& daemon, bool killSwitch, const QString& serverIp) {
    daemon.write("server_ip", serverIp.toUtf8());
    daemon.write("killswitch", killSwitch ? "1" : "0");
    daemon.write("solvane.json", R"({"log":{"level":"warn"},"inbounds":[{"type":"tun"}]})");
    daemon.write("protocol", "solvane");
}

QList<qint64> simulatedEngines(const NetworkNamespace& ns) {
    QList<qint64> engines;
    for (qint64 pid : ns.processes()) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Arguments in cmdline are NUL-separated, so the raw bytes are searched; a process that
        // exited after the listing fails to open and is skipped.
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("--simulated-engine"))
            engines << pid;
    }
    return engines;
}

bool killSwitchPresent(const NetworkNamespace& ns) {
    // nft exits non-zero when the table does not exist.
    return ns.run({"nft", "list", "table", "inet", "kestrow_killswitch"}).exitCode == 0;
}

} // namespace kestrow::testing
