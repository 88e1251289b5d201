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
    MainWindow(channel::BinaryMessenger& hostMessenger, QThread* hostThread,
               AppDelegate* appDelegate = nullptr);
    ~MainWindow() override;

    // Sizes and centres the window on its screen, creates the VPN host beside it and opens the push
    // channel.
    void wake();

    VpnPlugin* vpnPlugin() const { return vpnPlugin_; }

private:
    channel::BinaryMessenger& hostMessenger_;
    QThread* hostThread_;
    QPointer<VpnPlugin> vpnPlugin_;
    QPointer<AppDelegate> appDelegate_;
};

} // namespace kestrow::runner
