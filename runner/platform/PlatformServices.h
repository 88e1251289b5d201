// Everything Runner asks of the operating system, made in one place: the implementation file of the OS
// being built (linux/LinuxPlatform.cpp) is the only one that names its classes.
#pragma once

#include "platform/NotificationCenter.h"
#include "platform/VpnPlatform.h"

#include <memory>

namespace kestrow::runner {

struct PlatformServices {
    VpnPlatform vpn;
    // For the push bridge, on the GUI thread.
    std::unique_ptr<NotificationCenter> notifications;
};

// The VPN host's services alone, for the host without a window, which shows no notifications. Call on the
// main thread: the desktop session asks it for the icon theme.
VpnPlatform makeVpnPlatform();
// All of them; call on the GUI thread.
PlatformServices makePlatformServices();

} // namespace kestrow::runner
