// The desktop on Linux through the XDG conventions: applications from .desktop entries with their icons from
// the icon theme, start at login through an autostart entry, and the first network settings program that is
// installed.
#pragma once

#include "IconThemeLookup.h"
#include "platform/DesktopSession.h"

#include <QStringList>

namespace kestrow::runner {

class XdgDesktopSession : public DesktopSession {
public:
    // `iconTheme` is the user's icon theme, which only the GUI thread can ask the desktop for (hicolor when
    // empty).
    explicit XdgDesktopSession(QString iconTheme);

    // Folders searched for .desktop entries, in order: those of $XDG_DATA_DIRS, then $XDG_DATA_HOME's.
    static QStringList applicationFolders();
    // Base folders of icon themes, in order: $HOME/.icons, $XDG_DATA_HOME/icons, those of $XDG_DATA_DIRS,
    // then /usr/share/pixmaps, which holds unthemed icons only.
    static QStringList iconFolders();
    // $XDG_CONFIG_HOME/autostart/kestrow-vpn.desktop
    static QString autostartEntryPath();

    QList<InstalledApp> installedApplications() const override;
    void setLaunchAtLogin(bool enabled) override;
    void openNetworkSettings() override;

    // One folder, not recursive, in the order the system lists it.
    static QList<InstalledApp> applicationsIn(const QString& folder, IconThemeLookup& icons);
    // The entry's application, or nothing when it is not an application or names no program.
    static std::optional<InstalledApp> readEntry(const QString& path, IconThemeLookup& icons);
    // The program of an Exec line: its first word, quotes honoured.
    static QString execProgram(const QString& exec);

private:
    QString iconTheme_;
};

} // namespace kestrow::runner
