// The thread on which the native VPN host lives: channel calls reach it as queued events and are handled
// one after another, so its long polls never freeze the window.
#pragma once

#include <QThread>

namespace kestrow::runner {

class HostThread : public QThread {
    Q_OBJECT
public:
    HostThread();
    ~HostThread() override;
};

} // namespace kestrow::runner
