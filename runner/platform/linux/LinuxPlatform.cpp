// The Linux implementations of the platform services.
#include "DbusNotificationCenter.h"
#include "LinuxDeviceIdentity.h"
#include "LinuxNetworkInterfaces.h"
#include "LinuxPrivilegedHelper.h"
#include "NetlinkPathMonitor.h"
#include "XdgDesktopSession.h"
#include "platform/PlatformServices.h"

#include <QIcon>

namespace kestrow::runner {

// State under $KESTROW_STATE_DIR (or /var/lib/kestrow-vpn), helper files in the installed folder (or, outside
// release builds, $KESTROW_ENGINES_DIR). The icon theme's name comes from the desktop through Qt's platform
// theme, so this runs on the GUI thread; without a GUI application the name is empty and hicolor serves.
VpnPlatform makeVpnPlatform() {
    const QString stateDir = LinuxPrivilegedHelper::defaultStateDir();
    return VpnPlatform{
        .helper =
            std::make_shared<LinuxPrivilegedHelper>(stateDir, LinuxPrivilegedHelper::defaultEnginesDir()),
        .interfaces = std::make_shared<LinuxNetworkInterfaces>(),
        .resolver = std::make_shared<SystemServerResolver>(),
        .desktop = std::make_shared<XdgDesktopSession>(QIcon::themeName()),
        .identity = std::make_shared<LinuxDeviceIdentity>(),
        .pathMonitor = std::make_shared<NetlinkPathMonitor>(),
        .controlDirectory = stateDir + QStringLiteral("/control"),
    };
}

PlatformServices makePlatformServices() {
    return PlatformServices{makeVpnPlatform(), std::make_unique<DbusNotificationCenter>()};
}

} // namespace kestrow::runner
