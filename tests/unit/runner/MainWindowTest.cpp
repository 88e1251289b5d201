// The main window's wake-up as the process does it: the push channel is served once the window wakes, and
// the VPN host it creates stops watching the network before it is torn down with the window.
#include "MainWindow.h"

#include "AppDelegate.h"
#include "HostThread.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace kestrow::channel;
using namespace kestrow::runner;

namespace {

class FakeNotificationCenter : public NotificationCenter {
public:
    void show(const Notification&) override {}
    void checkReachable(std::function<void(bool)> done) override {
        QMetaObject::invokeMethod(
            this, [done] { done(true); }, Qt::QueuedConnection);
    }
};

// Records what the host does with its monitor; a real one would go on calling the handler from its own
// thread until stopped.
class RecordingPathMonitor : public NetworkPathMonitor {
public:
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;

    bool start(PathHandler handler) override {
        handler_ = std::move(handler);
        started = true;
        return true;
    }
    void stop() override { stopped = true; }

private:
    PathHandler handler_;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void wakingServesThePushChannel() {
        LocalMessengerLink link;
        HostThread hostThread;
        FakeNotificationCenter notifications;
        AppDelegate delegate(notifications, [](const QString&) {});
        MainWindow window(link.hostSide(), &hostThread, platform(), &delegate);

        MethodChannel push(link.appSide(), QStringLiteral("com.harbex/push"));
        QCOMPARE(answerTo(push), QStringLiteral("not implemented"));
        window.wake();
        QCOMPARE(answerTo(push), QStringLiteral("true"));
    }

    void theHostStopsTheMonitorBeforeItGoes() {
        LocalMessengerLink link;
        HostThread hostThread;
        const auto monitor = std::make_shared<RecordingPathMonitor>();
        VpnPlatform vpn = platform();
        vpn.pathMonitor = monitor;
        {
            MainWindow window(link.hostSide(), &hostThread, std::move(vpn));
            window.wake();
            QTRY_VERIFY(monitor->started);
            QVERIFY(!monitor->stopped);
        }
        // The monitor outlives the host here, as it may whenever someone else holds it.
        QTRY_VERIFY(monitor->stopped);
    }

private:
    VpnPlatform platform() { return VpnPlatform{.controlDirectory = controlDirectory_.path()}; }

    // What the host answers to the push channel's permission request, as text.
    static QString answerTo(MethodChannel& push) {
        std::optional<QString> answer;
        push.invokeMethod(QStringLiteral("requestPermissionAndRegister"), {},
                          [&](const MethodResponse& response) {
                              if (const auto* success = std::get_if<MethodSuccess>(&response))
                                  answer = success->value.toString();
                              else if (std::holds_alternative<MethodNotImplemented>(response))
                                  answer = QStringLiteral("not implemented");
                              else
                                  answer = QStringLiteral("error");
                          });
        (void)QTest::qWaitFor([&] { return answer.has_value(); });
        return answer.value_or(QStringLiteral("no answer"));
    }

    QTemporaryDir controlDirectory_;
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
