// kestrow-vpn: the desktop process. It owns the window and the native VPN host, and loads App into the
// window's QML engine.
#include "AppDelegate.h"
#include "AppLibrary.h"
#include "FirstFrameLog.h"
#include "HostThread.h"
#include "MainWindow.h"
#include "PaintingThreads.h"
#include "TrayIcon.h"
#include "channel/LocalMessengerLink.h"
#include "platform/PlatformServices.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

using namespace kestrow;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrow-vpn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrow VPN"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrow-vpn"));
    runner::limitPaintingThreads();

    runner::AppLibrary appLibrary;
    if (!appLibrary.entryPoint()) {
        std::fprintf(stderr, "kestrow-vpn: %s\n", qPrintable(appLibrary.error()));
        return 1;
    }

    channel::LocalMessengerLink link;
    // Before the window, so taps that come before it wakes wait in pendingTap; after the link, because the
    // delegate's push channel releases its name on the link when it is destroyed.
    runner::PlatformServices platform = runner::makePlatformServices();
    runner::AppDelegate appDelegate(*platform.notifications);
    runner::HostThread hostThread;
    runner::MainWindow window(link.hostSide(), &hostThread, std::move(platform.vpn), &appDelegate);
    window.wake();
    runner::TrayIcon tray(&window);
    QObject::connect(window.vpnPlugin(), &runner::VpnPlugin::trayStateChanged, &tray,
                     &runner::TrayIcon::applyTrayIcon, Qt::QueuedConnection);
    QObject::connect(&tray, &runner::TrayIcon::disconnectRequested, window.vpnPlugin(),
                     &runner::VpnPlugin::disconnectTap, Qt::QueuedConnection);
    runner::logFirstFrameWhenAsked(window);
    appLibrary.entryPoint()(&link.appSide(), &window);
    window.show();
    return application.exec();
}
