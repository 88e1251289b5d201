/*
 * Runs an event loop from construction until destruction, which waits for it.
 */
#include "HostThread.h"

namespace kestrow::runner {

HostThread::HostThread() {
    setObjectName(QStringLiteral("vpn-host"));
    start();
}

HostThread::~HostThread() {
    quit();
    wait();
}

} // namespace kestrow::runner
