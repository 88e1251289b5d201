// What the VPN host needs from the machine, one interface per service. PlatformServices.h makes the real
// ones; tests hand in fakes.
#pragma once

#include "platform/DesktopSession.h"
#include "platform/DeviceIdentity.h"
#include "platform/NetworkInterfaces.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/PrivilegedHelper.h"
#include "platform/ServerResolver.h"

#include <QString>
#include <memory>

namespace kestrow::runner {

struct VpnPlatform {
    std::shared_ptr<PrivilegedHelper> helper;
    std::shared_ptr<NetworkInterfaces> interfaces;
    std::shared_ptr<ServerResolver> resolver;
    std::shared_ptr<DesktopSession> desktop;
    std::shared_ptr<DeviceIdentity> identity;
    // Started once the host serves its channels; may be null where the network cannot be watched.
    std::shared_ptr<NetworkPathMonitor> pathMonitor;
    QString controlDirectory;
};

} // namespace kestrow::runner
