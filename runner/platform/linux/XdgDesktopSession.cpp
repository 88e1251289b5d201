/*
 * Serves the desktop requests through files in the XDG folders and through programs started
 * separately. A scan walks the application folders and turns each .desktop file into an
 * application: its Exec line gives the program, and its icon comes from a lookup shared by the
 * whole scan. Start at login keeps no state in memory; writing or removing the autostart entry is
 * the setting itself.
 */
#include "XdgDesktopSession.h"

#include "IconImage.h"
#include "KeyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrow::runner {

namespace {

// Tried in this order; the first one installed is opened on its network page.
const QList<QStringList> kNetworkSettingsPrograms = {
    {QStringLiteral("gnome-control-center"), QStringLiteral("network")},
    {QStringLiteral("systemsettings"), QStringLiteral("kcm_networkmanagement")},
    {QStringLiteral("nm-connection-editor")},
};

const QString kEntryGroup = QStringLiteral("Desktop Entry");

// A variable that is set but empty counts as unset, here and in dataDirs().
QString dataHome() {
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : set;
}

QStringList dataDirs() {
    const QString set = qEnvironmentVariable("XDG_DATA_DIRS");
    return (set.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : set)
        .split(u':', Qt::SkipEmptyParts);
}

// Exec values escape with a backslash inside double quotes.
QString quotedForExec(const QString& path) {
    QString escaped = path;
    // The backslash must come first: replaced later, it would double the ones just added before
    // the other characters. A folder named a$b becomes a\$b.
    for (const QChar special : {u'\\', u'"', u'`', u'$'})
        escaped.replace(special, QStringLiteral("\\") + special);
    return u'"' + escaped + u'"';
}

} // namespace

XdgDesktopSession::XdgDesktopSession(QString iconTheme)
    : iconTheme_(std::move(iconTheme)) {}

QStringList XdgDesktopSession::applicationFolders() {
    QStringList folders;
    for (const QString& dir : dataDirs())
        folders << dir + QStringLiteral("/applications");
    folders << dataHome() + QStringLiteral("/applications");
    return folders;
}

QStringList XdgDesktopSession::iconFolders() {
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons"), dataHome() + QStringLiteral("/icons")};
    for (const QString& dir : dataDirs())
        folders << dir + QStringLiteral("/icons");
    folders << QStringLiteral("/usr/share/pixmaps");
    return folders;
}

QString XdgDesktopSession::autostartEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/kestrow-vpn.desktop");
}

// A quoted program may contain spaces: "/opt/My App/run" %U gives /opt/My App/run, while viewer %f
// gives viewer. If the closing quote is missing, everything up to the end is taken.
QString XdgDesktopSession::execProgram(const QString& exec) {
    const QString line = exec.trimmed();
    if (line.startsWith(u'"')) {
        QString program;
        for (qsizetype i = 1; i < line.size(); ++i) {
            // A backslash stands for the character after it. As the very last character it has
            // nothing to escape and is kept as it is.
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

std::optional<InstalledApp> XdgDesktopSession::readEntry(const QString& path, IconThemeLookup& icons) {
    const auto entry = KeyFile::read(path);
    if (!entry)
        return std::nullopt;
    // Only the file name is kept, so /usr/bin/viewer and plain viewer give the same packageName.
    const QString program =
        QFileInfo(execProgram(entry->value(kEntryGroup, QStringLiteral("Exec")))).fileName();
    if (entry->value(kEntryGroup, QStringLiteral("Type")) != QLatin1String("Application") ||
        program.isEmpty())
        return std::nullopt;
    const QString name = entry->value(kEntryGroup, QStringLiteral("Name"));
    const QString iconName = entry->value(kEntryGroup, QStringLiteral("Icon"));
    // A missing icon does not drop the application; it is listed without one.
    const auto iconFile = iconName.isEmpty() ? std::nullopt : icons.find(iconName, kInstalledAppIconSize);
    return InstalledApp{
        .packageName = program,
        .label = name.isEmpty() ? QFileInfo(path).completeBaseName() : name,
        .icon = iconFile ? squarePng(*iconFile, kInstalledAppIconSize) : std::nullopt,
    };
}

QList<InstalledApp> XdgDesktopSession::applicationsIn(const QString& folder, IconThemeLookup& icons) {
    QList<InstalledApp> apps;
    const QDir dir(folder);
    // Entries that readEntry() turns down are skipped, and the rest of the folder is still read.
    for (const QString& entry : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Unsorted)) {
        if (const auto app = readEntry(dir.filePath(entry), icons))
            apps << *app;
    }
    return apps;
}

// One lookup for the whole scan: each theme is read once, however many applications use it.
QList<InstalledApp> XdgDesktopSession::installedApplications() const {
    IconThemeLookup icons(iconTheme_, iconFolders());
    QList<InstalledApp> apps;
    for (const QString& folder : applicationFolders())
        apps << applicationsIn(folder, icons);
    return apps;
}

// Failures are silent, since nothing is returned. Disabling when there is no entry changes
// nothing.
void XdgDesktopSession::setLaunchAtLogin(bool enabled) {
    const QString path = autostartEntryPath();
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    // The autostart folder may not exist yet, and QSaveFile does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The entry holds the program's path at the time of this call, so it has to be written again
    // if the program moves.
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Kestrow VPN\nExec=%1\nTerminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                   .arg(quotedForExec(QCoreApplication::applicationFilePath()))
                   .toUtf8());
    // QSaveFile writes to a temporary file and replaces the entry only here, so a failed write
    // leaves an earlier entry intact.
    file.commit();
}

void XdgDesktopSession::openNetworkSettings() {
    for (const QStringList& command : kNetworkSettingsPrograms) {
        // Looked up in PATH; an empty result moves on to the next program. If none is installed,
        // nothing happens.
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty()) {
            // Detached, so the settings window outlives this process. For a command without
            // arguments, mid(1) is an empty list.
            QProcess::startDetached(program, command.mid(1));
            return;
        }
    }
}

} // namespace kestrow::runner
