// The machine's network path as the VPN host watches it, to restart the tunnel when the network comes
// back in a different shape: which interfaces can carry traffic, and whether there is a way out at all.
#pragma once

#include <QStringList>
#include <functional>

namespace kestrow::runner {

class NetworkPathMonitor {
public:
    // Called on the monitor's own thread, one call at a time. interfaceNames are the interfaces that can
    // carry traffic right now (the tunnel's own included: leaving it out is the signature's business);
    // satisfied says whether traffic has a way off the machine.
    using PathHandler = std::function<void(const QStringList& interfaceNames, bool satisfied)>;

    // Implementations stop in their destructor too. Never destroy or stop the monitor from inside its own
    // handler.
    virtual ~NetworkPathMonitor() = default;

    // Starts watching: the handler gets the current path once, soon after, and then the new path after
    // every change of it. False when the system does not let the path be watched; the handler is then
    // never called. Call at most once.
    virtual bool start(PathHandler handler) = 0;

    // Stops watching: once it returns the handler is not running and is never called again, so whoever
    // started the monitor can let go of what the handler uses even while others still hold the monitor.
    // Stopping a monitor that never started, or twice, does nothing.
    virtual void stop() = 0;
};

} // namespace kestrow::runner
