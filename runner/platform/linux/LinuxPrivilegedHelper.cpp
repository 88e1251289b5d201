#include "LinuxPrivilegedHelper.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

namespace kestrow::runner {

namespace {

const QString kDaemonName = QStringLiteral("kestrow-helperd");
// pkexec's exit status when the authentication dialog was dismissed.
constexpr int kPkexecDismissed = 126;
// The installer's exit status when the engines folder holds no engine configuration and the build has no
// simulated engine to fall back on.
constexpr int kInstallerFoundNoEngine = 4;
// What runs as root with the administrator's consent is a release build's own installed installer, never
// one that the user's environment points at.
constexpr bool kEnginesDirFromEnvironment = !KESTROW_RELEASE_BUILD;

} // namespace

LinuxPrivilegedHelper::LinuxPrivilegedHelper(QString stateDir, QString enginesDir)
    : stateDir_(std::move(stateDir))
    , enginesDir_(std::move(enginesDir)) {}

QString LinuxPrivilegedHelper::defaultStateDir() {
    const QString overridden = qEnvironmentVariable("KESTROW_STATE_DIR");
    return overridden.isEmpty() ? QStringLiteral("/var/lib/kestrow-vpn") : overridden;
}

QString LinuxPrivilegedHelper::defaultEnginesDir() {
    const QString overridden =
        kEnginesDirFromEnvironment ? qEnvironmentVariable("KESTROW_ENGINES_DIR") : QString();
    return overridden.isEmpty() ? QStringLiteral(KESTROW_INSTALLED_ENGINES_DIR) : overridden;
}

int LinuxPrivilegedHelper::installedVersion() const {
    QFile file(stateDir_ + QStringLiteral("/version"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const int version = file.readAll().trimmed().toInt(&ok);
    return ok ? version : 0;
}

bool LinuxPrivilegedHelper::isRunning() const {
    QProcess pgrep;
    pgrep.setStandardOutputFile(QProcess::nullDevice());
    pgrep.setStandardErrorFile(QProcess::nullDevice());
    // Root's process of exactly that name: any user can start a process whose name or command line
    // merely looks like the daemon's.
    pgrep.start(QStringLiteral("/usr/bin/pgrep"),
                {QStringLiteral("-u"), QStringLiteral("root"), QStringLiteral("-x"), kDaemonName});
    if (!pgrep.waitForStarted() || !pgrep.waitForFinished())
        return false;
    return pgrep.exitStatus() == QProcess::NormalExit && pgrep.exitCode() == 0;
}

QString LinuxPrivilegedHelper::installerPath(const QString& enginesDir) {
    return enginesDir + QStringLiteral("/kestrow-install-helper");
}

HelperResult LinuxPrivilegedHelper::ensureInstalled() {
    if (installedVersion() > 0 && isRunning())
        return HelperResult::ok();

    QProcess installer;
    installer.setStandardOutputFile(QProcess::nullDevice());
    // pkexec executes the installer itself with these arguments, unsplit and unexpanded; polkit finds
    // the installer's own action by its path and shows that in the administrator's prompt.
    installer.start(QStringLiteral("pkexec"), {installerPath(enginesDir_), enginesDir_,
                                               QString::number(getuid()), QStringLiteral("1")});
    if (!installer.waitForStarted())
        return HelperResult::failed(installer.errorString());
    // As long as the administrator's prompt stays open.
    installer.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(installer.readAllStandardError()).trimmed();
    if (installer.exitStatus() != QProcess::NormalExit || installer.exitCode() != 0) {
        if (installer.exitCode() == kPkexecDismissed ||
            errors.contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
            return HelperResult::declined();
        if (installer.exitCode() == kInstallerFoundNoEngine)
            return HelperResult::noEngine(errors);
        if (!errors.isEmpty())
            return HelperResult::failed(errors);
        return HelperResult::failed(QStringLiteral("installer exited %1").arg(installer.exitCode()));
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (isRunning())
            return HelperResult::ok();
        QThread::msleep(150);
    }
    return isRunning() ? HelperResult::ok()
                       : HelperResult::failed(QStringLiteral("helper did not start after install"));
}

} // namespace kestrow::runner
