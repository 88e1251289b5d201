// kestrow-helperd as a child process inside a test's network namespace, driven the way the client drives
// it: settings and requests written atomically into its control directory, the status polled.
#pragma once

#include "NetworkNamespace.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrow::testing {

QString binaryPath(const QString& name);

class HelperDaemon {
public:
    // The state directory `stateDir` holds control/; the daemon's standard error is appended to `logPath`.
    HelperDaemon(const NetworkNamespace& ns, const QString& stateDir, const QString& logPath,
                 const QStringList& arguments = {"--engine", "simulate"});
    ~HelperDaemon();
    HelperDaemon(const HelperDaemon&) = delete;
    HelperDaemon& operator=(const HelperDaemon&) = delete;

    // Kills the daemon without giving it a chance to clean up.
    void crash();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    QString controlPath(const QString& name) const { return stateDir_ + "/control/" + name; }
    // Replaces a control file through a temporary file and a rename, as the client does.
    void write(const QString& name, const QByteArray& content) const;
    // Creates the empty request file "connect" or "stop".
    void request(const QString& name) const { write(name, {}); }
    // The trimmed status word; empty when the file is missing or not a regular file (never followed).
    QString status() const;
    QByteArray log() const;

private:
    QString stateDir_;
    QString logPath_;
    QProcess process_;
};

// Settings for a connect with the simulated engine.
void writeConnectSettings(const HelperDaemon& daemon, bool killSwitch, const QString& serverIp);
// Pids of simulated engines running in the namespace.
QList<qint64> simulatedEngines(const NetworkNamespace& ns);
bool killSwitchPresent(const NetworkNamespace& ns);

inline const QString kTunnelAddress = QStringLiteral("172.19.34.1");

} // namespace kestrow::testing
