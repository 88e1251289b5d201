// The real client for one end-to-end test, driven through its automation socket. A network namespace of
// the test's own holds the devserver on the client's built-in backend address (with the key, admin token
// and pinned certificate the client was built with), optionally the helper daemon with its simulated
// engine, and the client itself: offscreen, with a private D-Bus session, keyring and home folder, and
// optionally the tests' notification server on that session bus. Tests running in parallel never share a
// port, a keyring or a preference file. Everything is stopped and removed with the session; when the test
// failed, what the client printed goes to the log.
#pragma once

#include "AutomationClient.h"
#include "DevServerProcess.h"
#include "NetworkNamespace.h"
#include "NotificationStandIn.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow::testing {

class HelperDaemon;

class ClientSession {
public:
    struct Options {
        // The helper daemon with the simulated engine, installed as far as the client can tell.
        bool helper = false;
        // Added to the devserver's command line, e.g. to slow its answers down.
        QStringList devServerArguments;
        // The client's system locale, e.g. "en_US.UTF-8"; empty keeps the test's own.
        QString systemLocale;
        // Further variables of the client's environment, e.g. BROWSER for a stand-in browser.
        QMap<QString, QString> environment;
        // The tests' notification server on the client's session bus, which starts it when the client
        // first shows a notification. Without it the client's notifications reach nobody.
        bool notificationServer = false;
        // A command run in front of the client inside its keyring, which ends by executing the rest of its
        // command line (e.g. to note the moment the client is started). The client keeps its own process.
        QStringList clientLauncher;
        // The client on an X display of the session's own (Xvfb, through xcb) instead of offscreen, with
        // the accessibility bus of its session bus switched on as a screen reader switches it on.
        bool accessibility = false;
    };

    // Why sessions cannot run here (not root; a build without development credentials or with a backend
    // off loopback): a reason to skip. Nothing when they can.
    static std::optional<QString> unavailableReason();

    // The session, or nothing and the reason in `error` when a server does not come up.
    static std::unique_ptr<ClientSession> open(Options options, QString& error);
    // Copies a file of the test to where people look at screenshots (KESTROW_TEST_ARTIFACTS), when set.
    static void keepForPeople(const QString& path, const QString& name);

    // Starts the namespace, the devserver and, when asked, the helper; throws when one does not come up.
    ClientSession();
    explicit ClientSession(Options options);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Starts the client on the session's home and connects to its automation socket. When the socket does
    // not answer in time: why, with what the client printed, and the client is stopped again.
    [[nodiscard]] std::optional<QString>
    startClient(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Ends the client and what its D-Bus session started, so the home may be used by the next start.
    void stopClient();
    // The launcher of the next starts, as Options::clientLauncher; empty for none.
    void setClientLauncher(QStringList launcher) { clientLauncher_ = std::move(launcher); }
    bool clientRunning() const { return client_.state() != QProcess::NotRunning; }
    // Until the client has ended by itself: its exit status; nothing when it still runs at the limit or
    // did not exit normally.
    std::optional<int> waitForClientExit(std::chrono::milliseconds limit);
    // The client's own process, not the launchers it was started through; nothing while it is not running.
    std::optional<qint64> clientPid() const;
    // Every process of the client's program in the session's network, however it was started.
    QList<qint64> clientPids() const;

    struct CommandRun {
        // -1 when it did not end within the limit; it is killed then.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs the client's program with `arguments` as another terminal of the client's desktop would: in the
    // session's network, with the running client's environment and so on its session bus.
    CommandRun runBesideClient(const QStringList& arguments,
                               std::chrono::milliseconds limit = std::chrono::seconds(120)) const;

    AutomationClient& automation() { return automation_; }
    // Where the running client's accessibility tree is read, once its session has switched the
    // accessibility bus on; nothing without the accessibility option or when it does not come in time.
    std::optional<QString>
    accessibilityBusAddress(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Everything the client printed (both streams) since the session began.
    QByteArray clientOutput() const;

    // The client's home folder: its keyring and, under .config, its preferences.
    QString home() const { return folder_.filePath("home"); }
    // A path in the session's folder, for screenshots and other files of the test.
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    const NetworkNamespace& network() const { return network_; }
    DevServerProcess& devServer() { return *devServer_; }
    // Nothing without the helper option.
    HelperDaemon* helper() { return helper_.get(); }
    // What the client showed as desktop notifications, and the user's taps on them; nothing without the
    // notificationServer option.
    const NotificationStandIn* notifications() const { return notifications_.get(); }

    // Runs `work` on a thread of its own inside the session's network namespace, where the devserver has
    // the client's backend address, and waits for it: calls to the backend as another device would make
    // them, or a fault set up through its admin endpoint. What `work` throws is thrown here.
    void insideNetwork(const std::function<void()>& work) const;

private:
    QList<qint64> sessionProcesses() const;

    QTemporaryDir folder_;
    NetworkNamespace network_;
    std::unique_ptr<DevServerProcess> devServer_;
    std::unique_ptr<HelperDaemon> helper_;
    std::unique_ptr<NotificationStandIn> notifications_;
    QString systemLocale_;
    QMap<QString, QString> environment_;
    QStringList clientLauncher_;
    // The X server of the accessibility option and its display's name; none without it.
    std::unique_ptr<QProcess> display_;
    QString displayName_;
    QProcess client_;
    AutomationClient automation_;
};

} // namespace kestrow::testing
