/*
 * Puts the Linux services of the VPN host into one VpnPlatform. The state folder is looked up
 * once, so the helper and the control directory below it use the same root.
 */
#include "LinuxVpnPlatform.h"

#include "LinuxNetworkInterfaces.h"
#include "LinuxPrivilegedHelper.h"
#include "NetlinkPathMonitor.h"
#include "XdgDesktopSession.h"

namespace kestrow::runner {

VpnPlatform linuxVpnPlatform() {
    const QString stateDir = LinuxPrivilegedHelper::defaultStateDir();
    return VpnPlatform{
        std::make_shared<LinuxPrivilegedHelper>(stateDir, LinuxPrivilegedHelper::defaultEnginesDir()),
        std::make_shared<LinuxNetworkInterfaces>(),
        std::make_shared<SystemServerResolver>(),
        std::make_shared<XdgDesktopSession>(),
        std::make_shared<NetlinkPathMonitor>(),
        stateDir + QStringLiteral("/control")};
}

} // namespace kestrow::runner
