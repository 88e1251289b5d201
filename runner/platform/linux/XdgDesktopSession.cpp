#include "XdgDesktopSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace kestrow::runner {

namespace {

// Tried in this order; the first one installed is opened on its network page.
const QList<QStringList> kNetworkSettingsPrograms = {
    {QStringLiteral("gnome-control-center"), QStringLiteral("network")},
    {QStringLiteral("systemsettings"), QStringLiteral("kcm_networkmanagement")},
    {QStringLiteral("nm-connection-editor")},
};

QString dataHome() {
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : set;
}

// Exec values escape with a backslash inside double quotes.
QString quotedForExec(const QString& path) {
    QString escaped = path;
    for (const QChar special : {u'\\', u'"', u'`', u'$'})
        escaped.replace(special, QStringLiteral("\\") + special);
    return u'"' + escaped + u'"';
}

} // namespace

QStringList XdgDesktopSession::applicationFolders() {
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders;
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    folders << dataHome() + QStringLiteral("/applications");
    return folders;
}

QString XdgDesktopSession::autostartEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/kestrow-vpn.desktop");
}

QString XdgDesktopSession::execProgram(const QString& exec) {
    const QString line = exec.trimmed();
    if (line.startsWith(u'"')) {
        QString program;
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line[i] == u'\\' && i + 1 < line.size()) {
                program += line[++i];
            } else if (line[i] == u'"') {
                return program;
            } else {
                program += line[i];
            }
        }
        return program;
    }
    return line.section(u' ', 0, 0);
}

std::optional<InstalledApp> XdgDesktopSession::readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inEntry = false;
    QString type;
    QString name;
    QString exec;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            name = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
    }
    const QString program = QFileInfo(execProgram(exec)).fileName();
    if (type != QLatin1String("Application") || program.isEmpty())
        return std::nullopt;
    return InstalledApp{program, name.isEmpty() ? QFileInfo(path).completeBaseName() : name};
}

QList<InstalledApp> XdgDesktopSession::applicationsIn(const QString& folder) {
    QList<InstalledApp> apps;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Unsorted)) {
        if (const auto app = readEntry(dir.filePath(entry)))
            apps << *app;
    }
    return apps;
}

QList<InstalledApp> XdgDesktopSession::installedApplications() const {
    QList<InstalledApp> apps;
    for (const QString& folder : applicationFolders())
        apps << applicationsIn(folder);
    return apps;
}

void XdgDesktopSession::setLaunchAtLogin(bool enabled) {
    const QString path = autostartEntryPath();
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Kestrow VPN\nExec=%1\nTerminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                   .arg(quotedForExec(QCoreApplication::applicationFilePath()))
                   .toUtf8());
    file.commit();
}

void XdgDesktopSession::openNetworkSettings() {
    for (const QStringList& command : kNetworkSettingsPrograms) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty()) {
            QProcess::startDetached(program, command.mid(1));
            return;
        }
    }
}

} // namespace kestrow::runner
