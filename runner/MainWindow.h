// The main window: a Qt Quick view whose engine App fills with its root view. Waking it also creates
// the VPN host on the host thread.
#pragma once

#include "vpn/VpnPlugin.h"

#include <QPointer>
#include <QQuickView>

namespace kestrow::channel {
class BinaryMessenger;
}

namespace kestrow::runner {

class MainWindow : public QQuickView {
    Q_OBJECT
public:
    MainWindow(channel::BinaryMessenger& hostMessenger, QThread* hostThread);
    ~MainWindow() override;

    // Sizes and centres the window on its screen and creates the VPN host beside it.
    void wake();

    VpnPlugin* vpnPlugin() const { return vpnPlugin_; }

private:
    channel::BinaryMessenger& hostMessenger_;
    QThread* hostThread_;
    QPointer<VpnPlugin> vpnPlugin_;
};

} // namespace kestrow::runner
