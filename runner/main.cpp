// kestrow-vpn: the desktop process. It owns the window and the native VPN host, and loads App into the
// window's QML engine. One runs per desktop session; a later launch shows that one's window instead, and
// the commands of the command line control it over the session bus.
#include "AppDelegate.h"
#include "AppLibrary.h"
#include "FirstFrameLog.h"
#include "HostThread.h"
#include "MainWindow.h"
#include "MemoryAllocator.h"
#include "PaintingThreads.h"
#include "TrayIcon.h"
#include "channel/LocalMessengerLink.h"
#include "control/CommandLine.h"
#include "control/ControlClient.h"
#include "control/ControlService.h"
#include "control/SingleInstance.h"
#include "platform/PlatformServices.h"

#include <QApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QTextStream>
#include <cstdio>

using namespace kestrow;

namespace {

QStringList givenArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The exit status for help or a command line not understood; nothing for anything else.
std::optional<int> answerUsage(const runner::Invocation& invocation) {
    if (std::holds_alternative<runner::ShowUsage>(invocation)) {
        QTextStream(stdout) << runner::CommandLine::usage();
        return runner::exitCode::kDone;
    }
    if (const auto* wrong = std::get_if<runner::UsageError>(&invocation)) {
        QTextStream(stderr) << "kestrow-vpn: " << wrong->message << "\n\n" << runner::CommandLine::usage();
        return runner::exitCode::kUsage;
    }
    return std::nullopt;
}

// Help, a command line not understood, or a command for the running client: never a window or App.
int answer(const runner::Invocation& invocation) {
    if (const std::optional<int> status = answerUsage(invocation))
        return *status;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runner::ControlClient(QDBusConnection::sessionBus(), out, err, {}).run(invocation);
}

void showForAnotherLaunch(QWindow& window, runner::TrayIcon& tray, const QStringList& arguments) {
    std::fprintf(stderr, "kestrow-vpn: another launch asked for the window (arguments: %s)\n",
                 qPrintable(arguments.join(u' ')));
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    tray.showWindow();
}

} // namespace

int main(int argc, char* argv[]) {
    if (const QStringList given = givenArguments(argc, argv); runner::CommandLine::isCommand(given)) {
        QCoreApplication application(argc, argv);
        return answer(runner::CommandLine::parse(given));
    }

    runner::tuneMemoryAllocator();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrow-vpn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrow VPN"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrow-vpn"));
    // Qt has taken its own options by now; a command may still follow them.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (const runner::Invocation invocation = runner::CommandLine::parse(arguments);
        !std::holds_alternative<runner::LaunchClient>(invocation))
        return answer(invocation);

    channel::LocalMessengerLink link;
    runner::ControlService control(link.hostSide());
    const runner::SingleInstance::Claim claim = runner::SingleInstance::claim(&control, arguments);
    switch (claim.outcome) {
    case runner::SingleInstance::Outcome::Owner:
        break;
    case runner::SingleInstance::Outcome::HandedOver:
        return runner::exitCode::kDone;
    case runner::SingleInstance::Outcome::HandOverFailed:
        std::fprintf(stderr, "kestrow-vpn: Kestrow VPN is already running but did not show itself: %s\n",
                     qPrintable(claim.detail));
        return runner::exitCode::kFailed;
    case runner::SingleInstance::Outcome::Alone:
        std::fprintf(stderr, "kestrow-vpn: %s; running without single-instance and command-line control\n",
                     qPrintable(claim.detail));
        break;
    }

    runner::limitPaintingThreads();
    runner::AppLibrary appLibrary;
    if (!appLibrary.entryPoint()) {
        std::fprintf(stderr, "kestrow-vpn: %s\n", qPrintable(appLibrary.error()));
        return 1;
    }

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
    // The window's quit shortcut (Qt.quit() in QML) ends the process the way the tray menu's Quit does.
    QObject::connect(window.engine(), &QQmlEngine::quit, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(
        &control, &runner::ControlService::activationRequested, &tray,
        [&window, &tray](const QStringList& others) { showForAnotherLaunch(window, tray, others); });
    runner::logFirstFrameWhenAsked(window);
    appLibrary.entryPoint()(&link.appSide(), &window);
    window.show();
    return application.exec();
}
