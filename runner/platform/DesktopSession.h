// What the VPN host asks of the user's desktop: the applications it could exclude from the tunnel,
// starting with the session, and the system's network settings.
#pragma once

#include <QList>
#include <QString>

namespace kestrow::runner {

struct InstalledApp {
    // File name of the application's executable: what split tunnelling matches.
    QString packageName;
    QString label;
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
