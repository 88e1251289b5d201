// kestrow-vpnhost: the native VPN host without a window, speaking its channels as JSON lines on standard
// input and output — for integration tests and scripts.
#include "HostThread.h"
#include "LineHarness.h"
#include "channel/LocalMessengerLink.h"
#include "channel/contract/VpnChannelContract.h"
#include "platform/PlatformServices.h"
#include "vpn/VpnPlugin.h"

#include <QCoreApplication>
#include <QThread>
#include <iostream>
#include <string>

using namespace kestrow;
using namespace kestrow::runner;

namespace {

void printUsage() {
    namespace vpn = channel::vpn;
    // Channel and method names come from the contract's constants, so the help text follows when
    // they change.
    std::cout << "usage: kestrow-vpnhost < calls.jsonl\n"
              << "One JSON object per line in: {\"id\":1,\"channel\":\""
              << qUtf8Printable(vpn::kMethodChannel) << "\",\"method\":\""
              << qUtf8Printable(vpn::method::kConnect) << "\",\"args\":{...}}, "
              << "{\"id\":2,\"listen\":\"" << qUtf8Printable(vpn::kStatusChannel) << "\"}, "
              << "{\"id\":3,\"cancel\":\"...\"}.\n"
              << "Out: replies {\"id\":1,\"result\":...} | {\"id\":1,\"error\":{...}} | "
                 "{\"id\":1,\"notImplemented\":true} and events {\"channel\":...,\"event\":{...}}.\n"
              << "KESTROW_STATE_DIR and KESTROW_ENGINES_DIR place the helper's state and files.\n";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Answered before the plugin and the threads exist, so asking for help starts nothing.
    if (application.arguments().contains(QStringLiteral("--help"))) {
        printUsage();
        return 0;
    }

    channel::LocalMessengerLink link;
    HostThread hostThread;
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto* plugin = new VpnPlugin(link.hostSide(), makeVpnPlatform());
    plugin->moveToThread(&hostThread);
    // Blocks until the handlers are installed, so the first input line already finds them. The
    // host thread must be running its event loop by now, or this call never returns.
    QMetaObject::invokeMethod(plugin, &VpnPlugin::registerPlugin, Qt::BlockingQueuedConnection);

    LineHarness harness(link.appSide());
    // Queued, so the handler that emitted finished() returns before the application quits.
    QObject::connect(&harness, &LineHarness::finished, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // Standard input is read on a thread of its own; each line is handled on the main thread in order.
    QThread* reader = QThread::create([&harness] {
        std::string line;
        while (std::getline(std::cin, line))
            QMetaObject::invokeMethod(&harness, "handleLine", Qt::QueuedConnection,
                                      Q_ARG(QByteArray, QByteArray::fromStdString(line)));
        // Events posted to one receiver keep their order, so this arrives after the last line and
        // no call is missed in the count.
        QMetaObject::invokeMethod(&harness, "inputEnded", Qt::QueuedConnection);
    });
    reader->start();
    const int status = application.exec();
    // The plugin lives on the host thread, so its deletion is left to that thread's event loop
    // instead of happening here.
    QMetaObject::invokeMethod(plugin, &QObject::deleteLater);
    // The reader holds a reference to harness, so it has to end before main's locals are
    // destroyed.
    reader->wait();
    delete reader;
    return status;
}
