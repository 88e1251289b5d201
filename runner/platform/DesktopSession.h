// What the VPN host asks of the user's desktop: the applications it could exclude from the tunnel,
// starting with the session, and the system's network settings.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kestrow::runner {

// Width and height of an installed application's icon, in pixels.
inline constexpr int kInstalledAppIconSize = 48;

struct InstalledApp {
    // File name of the application's executable: what split tunnelling matches.
    QString packageName;
    QString label;
    // The application's icon as a square PNG image of kInstalledAppIconSize pixels; nothing when it names
    // no icon or its icon is not found.
    std::optional<QByteArray> icon;
};

class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // Blocking; run it off the host thread.
    virtual QList<InstalledApp> installedApplications() const = 0;
    // Errors are ignored: the setting is a wish, not a promise.
    virtual void setLaunchAtLogin(bool enabled) = 0;
    virtual void openNetworkSettings() = 0;
};

} // namespace kestrow::runner
