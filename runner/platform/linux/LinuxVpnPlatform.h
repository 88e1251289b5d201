// The VPN host's services on Linux, put together once for the window and the headless harness alike.
#pragma once

#include "platform/VpnPlatform.h"

namespace kestrow::runner {

// State under $KESTROW_STATE_DIR (or /var/lib/kestrow-vpn), helper files under $KESTROW_ENGINES_DIR.
VpnPlatform linuxVpnPlatform();

} // namespace kestrow::runner
