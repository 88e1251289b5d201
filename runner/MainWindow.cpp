/*
 * Places the window and brings up the VPN host on its own thread, then the push channel. The host
 * thread must already be running when wake() is called, because wake() waits for it.
 */
#include "MainWindow.h"

#include "AppDelegate.h"
#include "WindowFrame.h"
#include "vpn/VpnPlugin.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrow::runner {

MainWindow::MainWindow(channel::BinaryMessenger& hostMessenger, QThread* hostThread, VpnPlatform vpnPlatform,
                       AppDelegate* appDelegate)
    : hostMessenger_(hostMessenger)
    , hostThread_(hostThread)
    , vpnPlatform_(std::move(vpnPlatform))
    , appDelegate_(appDelegate) {
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor(0x0b, 0x10, 0x20));
}

MainWindow::~MainWindow() {
    // Posts the deletion to the plugin's own thread, where its events are handled.
    if (vpnPlugin_)
        QMetaObject::invokeMethod(vpnPlugin_, &QObject::deleteLater);
}

void MainWindow::wake() {
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    setGeometry(mainWindowFrame(target ? std::optional(target->availableGeometry()) : std::nullopt));
    setMinimumSize(kMinimumWindowSize);

    // Created without a parent, since Qt does not move an object that has one to another thread.
    auto* plugin = new VpnPlugin(hostMessenger_, std::move(vpnPlatform_));
    plugin->moveToThread(hostThread_);
    // Blocks until registration has finished, so the plugin is registered before wake() returns.
    QMetaObject::invokeMethod(plugin, &VpnPlugin::registerPlugin, Qt::BlockingQueuedConnection);
    vpnPlugin_ = plugin;
    // Before the process ends the helper is asked to stop the tunnel; the host thread does the waiting.
    connect(qApp, &QCoreApplication::aboutToQuit, plugin, &VpnPlugin::appWillTerminate,
            Qt::BlockingQueuedConnection);
    if (appDelegate_)
        appDelegate_->setupPush(hostMessenger_);
}

} // namespace kestrow::runner
