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

class AppDelegate;

class MainWindow : public QQuickView {
    Q_OBJECT
public:
    MainWindow(channel::BinaryMessenger& hostMessenger, QThread* hostThread, VpnPlatform vpnPlatform,
               AppDelegate* appDelegate = nullptr);
    ~MainWindow() override;

    // Sizes and centres the window on its screen, creates the VPN host beside it on the platform given to
    // the constructor and opens the push channel. Call once.
    void wake();

    VpnPlugin* vpnPlugin() const { return vpnPlugin_; }

private:
    channel::BinaryMessenger& hostMessenger_;
    QThread* hostThread_;
    VpnPlatform vpnPlatform_;
    QPointer<VpnPlugin> vpnPlugin_;
    QPointer<AppDelegate> appDelegate_;
};

} // namespace kestrow::runner
