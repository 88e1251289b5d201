/*
 * Bridges the application's method and event channels to the tunnel: calls become files and
 * request words in the control folder, and the helper's status word read back there becomes status
 * events. handleConnect runs the whole chain of resolving, installing the helper, writing files,
 * requesting and waiting, and on success starts two timers that feed statistics and notice a lost
 * tunnel. A lost tunnel or a changed network path leads to startReconnect, which reuses the files
 * already written. desiredConnected_ records that a tunnel is wanted and reconnecting_ that an
 * attempt is under way; the recovery paths depend on both. Worker threads hand results back
 * through queued calls guarded by a QPointer.
 */
#include "VpnPlugin.h"

#include "ChannelArguments.h"
#include "EngineConfiguration.h"
#include "TcpLatency.h"

#include <QPointer>
#include <QThreadPool>

namespace kestrow::runner {

using namespace std::chrono_literals;
using channel::MethodCall;
using channel::MethodResult;
using channel::vpn::TunnelStatus;
namespace vpn = channel::vpn;

namespace {

// The host's waits and scans block a thread for seconds. They have a pool of their own: Qt's global pool
// is where the painting of the window hands its large fills, and a fill queued behind a 30-second wait
// would freeze the window.
Q_GLOBAL_STATIC(QThreadPool, hostWork)

} // namespace

// control_ is built from the member platform_, as the parameter has been moved from by then.
// Members are initialised in declaration order, so platform_ has to be declared before control_ in
// the class.
VpnPlugin::VpnPlugin(channel::BinaryMessenger& messenger, VpnPlatform platform, QObject* parent)
    : QObject(parent)
    , platform_(std::move(platform))
    , control_(platform_.controlDirectory)
    , methodChannel_(new channel::MethodChannel(messenger, vpn::kMethodChannel, this))
    , statusEventChannel_(new channel::EventChannel(messenger, vpn::kStatusChannel, this))
    , statsEventChannel_(new channel::EventChannel(messenger, vpn::kStatsChannel, this)) {}

VpnPlugin::~VpnPlugin() {
    // The monitor's handler uses this object's members, which go before the platform that holds it.
    if (platform_.pathMonitor)
        platform_.pathMonitor->stop();
    stopTimers();
}

// Wires the channels, sets the tray to disconnected and then starts watching the network, so path
// changes are acted on only after this call. Each event channel keeps its sink while someone
// listens and drops it on cancel; an event raised without a listener is discarded, not queued.
void VpnPlugin::registerPlugin() {
    methodChannel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handle(call, result); });
    const QPointer<VpnPlugin> plugin(this);
    statusEventChannel_->setStreamHandler({
        [plugin](const QVariant&, const channel::EventSink& sink) -> std::optional<channel::MethodError> {
            if (plugin)
                plugin->statusSink_ = sink;
            return std::nullopt;
        },
        [plugin](const QVariant&) -> std::optional<channel::MethodError> {
            if (plugin)
                plugin->statusSink_.reset();
            return std::nullopt;
        },
    });
    statsEventChannel_->setStreamHandler({
        [plugin](const QVariant&, const channel::EventSink& sink) -> std::optional<channel::MethodError> {
            if (plugin)
                plugin->statsSink_ = sink;
            return std::nullopt;
        },
        [plugin](const QVariant&) -> std::optional<channel::MethodError> {
            if (plugin)
                plugin->statsSink_.reset();
            return std::nullopt;
        },
    });
    emit trayStateChanged(false);
    startPathMonitor();
}

void VpnPlugin::startPathMonitor() {
    if (!platform_.pathMonitor)
        return;
    const QPointer<VpnPlugin> plugin(this);
    // Runs on the monitor's thread; only the filter is touched there, the check itself runs here.
    platform_.pathMonitor->start([this, plugin](const QStringList& interfaceNames, bool satisfied) {
        // Stored before the filter, so tunnelLost sees the latest state even when the filter drops
        // this update.
        networkSatisfied_ = satisfied;
        if (!pathUpdates_.update(networkSignature(interfaceNames, satisfied), satisfied))
            return;
        // Moves to the plugin's thread and looks again 2 s later, so reconnectIfNeeded judges the
        // tunnel as it is then, not as it was at the change. Several changes in a row each
        // schedule a check; once one has started a reconnect, the others return at reconnecting_.
        QMetaObject::invokeMethod(plugin.data(), [plugin] {
            if (plugin)
                QTimer::singleShot(2s, plugin.data(), &VpnPlugin::reconnectIfNeeded);
        });
    });
}

// Acts only when the user allowed reconnecting on network changes, a connection is wanted and no
// attempt is running. A tunnel that survived the change is left alone, with its timers and
// counters untouched.
void VpnPlugin::reconnectIfNeeded() {
    if (!networkChangeAutoConnect_ || !desiredConnected_ || reconnecting_)
        return;
    if (isTunnelUp())
        return;
    // Without the helper nobody would answer the request file, so the wish to be connected is
    // dropped here. Installing it, which can raise the administrator's prompt, is left to
    // handleConnect.
    if (!platform_.helper->isRunning()) {
        desiredConnected_ = false;
        stopTimers();
        emitStatus(TunnelStatus::Disconnected, vpn::failure::kNetworkChanged);
        return;
    }
    stopTimers();
    emitStatus(TunnelStatus::Connecting);
    startReconnect();
}

void VpnPlugin::startReconnect() {
    // Set before the request and cleared in finishReconnect, so that path changes during the wait
    // do not start a second attempt.
    reconnecting_ = true;
    control_.request(QStringLiteral("connect"));
    // The configuration of the last connect is used as it is. The waits run off the host thread so calls
    // keep being served meanwhile.
    const QPointer<VpnPlugin> plugin(this);
    // The worker gets its own copy of the control folder, so its waits touch nothing of the
    // plugin, which may be destroyed meanwhile.
    const ControlDirectory control = control_;
    hostWork()->start([plugin, control] {
        // The status may still read "down" or "failed" from the previous run, and either word ends
        // a wait for "up" at once. Waiting for "starting" first gives the helper up to 4 s to
        // replace it; the outcome is judged by the second wait alone.
        control.waitForStatus(QStringLiteral("starting"), 4s);
        const bool up = control.waitForStatus(QStringLiteral("up"), 30s);
        QMetaObject::invokeMethod(plugin.data(), [plugin, up] {
            if (plugin)
                plugin->finishReconnect(up);
        });
    });
}

// Back on the plugin's thread. The interface is looked up again, as the new tunnel may have
// another name, and the byte baselines start afresh. connectDate_ is left alone, so the uptime
// runs on across the interruption.
void VpnPlugin::finishReconnect(bool up) {
    reconnecting_ = false;
    if (!up) {
        desiredConnected_ = false;
        emitStatus(TunnelStatus::Failed, vpn::failure::kReconnectFailed);
        return;
    }
    utunName_ = detectUtun();
    const auto counters = utunName_ ? platform_.interfaces->counters(*utunName_) : std::nullopt;
    baselineRx_ = counters ? counters->received : 0;
    baselineTx_ = counters ? counters->sent : 0;
    startTimers();
    emitStatus(TunnelStatus::Connected);
}

// Dispatches by method name and answers calls it does not know as not implemented. Arguments that
// are missing or of the wrong type count as absent, and each branch picks its own fallback.
void VpnPlugin::handle(const MethodCall& call, const MethodResult& result) {
    const ChannelArguments arguments(call.arguments);
    const QString& method = call.method;
    if (method == vpn::method::kPrepare) {
        result.success(true);
    } else if (method == vpn::method::kConnect) {
        handleConnect(call, false, result);
    } else if (method == vpn::method::kSwitchServer) {
        // Switching while no tunnel is up counts as a new connection, so the uptime restarts; with
        // a tunnel up it carries on.
        handleConnect(call, isTunnelUp(), result);
    } else if (method == vpn::method::kDisconnect) {
        handleDisconnect(result);
    } else if (method == vpn::method::kIsRunning) {
        result.success(isTunnelUp());
    } else if (method == vpn::method::kSetKillSwitch) {
        // An absent flag keeps the current setting, and the file is then written again with that
        // value.
        if (const auto enabled = arguments.flag(vpn::argument::kEnabled))
            killSwitchEnabled_ = *enabled;
        control_.write(QStringLiteral("killswitch"),
                       killSwitchEnabled_ ? QStringLiteral("1") : QStringLiteral("0"));
        result.success();
    } else if (method == vpn::method::kSetSplitTunneling) {
        // Only remembered here: the list enters the engine's configuration at the next connect or
        // switch. An absent list clears the exclusions.
        excludedApps_ = arguments.texts(vpn::argument::kApps).value_or(QStringList());
        result.success();
    } else if (method == vpn::method::kSetAutoConnect) {
        // Both flags fall back to false, so a call that leaves out the boot flag also turns off
        // launch at login.
        platform_.desktop->setLaunchAtLogin(arguments.flag(vpn::argument::kBoot).value_or(false));
        networkChangeAutoConnect_ = arguments.flag(vpn::argument::kNetworkChange).value_or(false);
        result.success();
    } else if (method == vpn::method::kIsIgnoringBatteryOptimizations) {
        result.success(true);
    } else if (method == vpn::method::kRequestDisableBatteryOptimization) {
        result.success();
    } else if (method == vpn::method::kOpenVpnSettings) {
        platform_.desktop->openNetworkSettings();
        result.success();
    } else if (method == vpn::method::kGetInstalledApps) {
        handleGetInstalledApps(result);
    } else if (method == vpn::method::kGetDeviceId) {
        const auto id = platform_.identity->hardwareUuid();
        result.success(id ? QVariant(*id) : QVariant::fromValue(nullptr));
    } else {
        result.notImplemented();
    }
}

// Ends a failed connect on both channels: the caller gets the error code and message, the status
// listeners get `detail` as the reason.
void VpnPlugin::fail(const MethodResult& result, const QString& code, const QString& message,
                     const QString& detail) {
    result.error(code, message);
    emitStatus(TunnelStatus::Failed, detail);
}

// Runs on the calling thread and answers once, when the tunnel is up or a step has failed. The
// steps build on each other: the address goes into the configuration, the helper must be running
// before it is asked for anything, and the request follows the files it refers to.
void VpnPlugin::handleConnect(const MethodCall& call, bool isSwitch, const MethodResult& result) {
    const auto config = ChannelArguments(call.arguments).text(vpn::argument::kConfig);
    if (!config) {
        result.error(vpn::errorCode::kInvalidArgs, QStringLiteral("config required"));
        return;
    }
    emitStatus(TunnelStatus::Connecting);

    const std::string configText = config->toStdString();
    const bool nembra = isNembra(configText);
    std::int64_t port = serverPortForPing_;
    const auto resolved = resolveServerIp(configText, nembra, *platform_.resolver, port);
    // Stored before the result is checked, because resolveServerIp may change the latency port
    // even when no address is found. Without a new port the previous value comes back.
    serverPortForPing_ = int(port);
    if (!resolved) {
        fail(result, vpn::errorCode::kDnsFailed, QStringLiteral("Could not resolve server"),
             vpn::failure::kDnsFailed);
        return;
    }
    const QString ip = QString::fromStdString(*resolved);
    serverIpForPing_ = ip;

    // May block for as long as the administrator's prompt stays open. A refusal, a missing engine
    // and other failures are told apart so that the application can show a separate reason for
    // each.
    const HelperResult helper = platform_.helper->ensureInstalled();
    if (helper.outcome == HelperResult::Outcome::Declined) {
        fail(result, vpn::errorCode::kAuthCancelled,
             QStringLiteral("Administrator authorization was declined"), vpn::failure::kAuthCancelled);
        return;
    }
    if (helper.outcome == HelperResult::Outcome::NoEngine) {
        fail(result, vpn::errorCode::kNoEngine, helper.message, vpn::failure::kNoEngine);
        return;
    }
    if (helper.outcome == HelperResult::Outcome::Failed) {
        fail(result, vpn::errorCode::kHelperInstallFailed, helper.message,
             vpn::failure::kHelperInstallFailed);
        return;
    }

    control_.write(QStringLiteral("server_ip"), ip);
    control_.write(QStringLiteral("killswitch"),
                   killSwitchEnabled_ ? QStringLiteral("1") : QStringLiteral("0"));
    QList<QPair<QString, QString>> files;
    const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
    if (nembra) {
        files = {{QStringLiteral("nembra.conf"), text(buildNembraProfile(configText, *resolved))},
                 {QStringLiteral("solvane.json"), text(buildNembraBridgeConfig(*resolved))},
                 {QStringLiteral("protocol"), QStringLiteral("nembra")}};
    } else {
        std::vector<std::string> excluded;
        for (const QString& app : std::as_const(excludedApps_))
            excluded.push_back(app.toStdString());
        // The server's name is replaced by its address first, then the tunnel inbound is added
        // with the same address, so that traffic to the server stays outside the tunnel.
        files = {{QStringLiteral("solvane.json"),
                  text(injectMacosTunConfig(replaceServerIp(configText, *resolved), *resolved, excluded))},
                 {QStringLiteral("protocol"), QStringLiteral("solvane")}};
    }
    // The first file that cannot be written ends the connect before any request is made, so the
    // helper is not asked to start from a partial set.
    for (const auto& [name, text] : files) {
        if (const auto error = control_.write(name, text)) {
            fail(result, vpn::errorCode::kConfigWriteFailed, *error, vpn::failure::kConfigWriteFailed);
            return;
        }
    }

    control_.request(QStringLiteral("connect"));
    // The same two waits as in startReconnect, but in place: up to 4 s for the helper to react,
    // then up to 30 s for the tunnel.
    control_.waitForStatus(QStringLiteral("starting"), 4s);
    if (!control_.waitForStatus(QStringLiteral("up"), 30s)) {
        result.error(vpn::errorCode::kStartFailed, QStringLiteral("Tunnel did not come up"));
        emitStatus(TunnelStatus::Failed, vpn::failure::kStartFailed);
        return;
    }

    utunName_ = detectUtun();
    if (!isSwitch)
        connectDate_ = QDateTime::currentDateTimeUtc();
    // Interface counters may already be above zero, so their present values become the baseline
    // that statisticsTick subtracts. Without an interface or readable counters the baseline is 0.
    const auto counters = utunName_ ? platform_.interfaces->counters(*utunName_) : std::nullopt;
    baselineRx_ = counters ? counters->received : 0;
    baselineTx_ = counters ? counters->sent : 0;
    startTimers();
    // From here on a lost tunnel is something to restore, and statisticsTick begins to check for
    // it.
    desiredConnected_ = true;
    emitStatus(TunnelStatus::Connected);
    result.success();
}

// The wish to be connected is cleared first, so that neither a path change nor a statistics tick
// takes the stopping tunnel for a lost one and reconnects.
void VpnPlugin::handleDisconnect(const MethodResult& result) {
    desiredConnected_ = false;
    emitStatus(TunnelStatus::Disconnecting);
    stopTimers();
    control_.request(QStringLiteral("stop"));
    control_.waitForAnyStatus({QStringLiteral("idle"), QStringLiteral("down"), QStringLiteral("failed")}, 8s);
    utunName_.reset();
    emitStatus(TunnelStatus::Idle);
    result.success();
}

// The scan reads many files, so it runs on the thread pool while the host goes on serving calls.
void VpnPlugin::handleGetInstalledApps(const MethodResult& result) {
    // The worker shares ownership of the desktop session, so a scan already running can finish
    // even if the plugin goes away. If the plugin is gone before the scan begins, the answer is an
    // empty list.
    const QPointer<VpnPlugin> plugin(this);
    const std::shared_ptr<DesktopSession> desktop = platform_.desktop;
    hostWork()->start([plugin, desktop, result] {
        QVariantList records;
        if (plugin) {
            for (const InstalledApp& app : desktop->installedApplications()) {
                records << QVariantMap{
                    {vpn::installedApp::kPackageName, app.packageName},
                    {vpn::installedApp::kLabel, app.label},
                    {vpn::installedApp::kIcon, app.icon ? QVariant(QString::fromLatin1(app.icon->toBase64()))
                                                        : QVariant::fromValue(nullptr)}};
            }
        }
        result.success(records);
    });
}

void VpnPlugin::disconnectTap() {
    stopTimers();
    control_.request(QStringLiteral("stop"));
    control_.waitForAnyStatus({QStringLiteral("idle"), QStringLiteral("down"), QStringLiteral("failed")}, 8s);
    utunName_.reset();
    emitStatus(TunnelStatus::Idle);
}

void VpnPlugin::appWillTerminate() {
    // With no helper running there is nobody to stop or to answer, and quitting would otherwise
    // wait the full 6 s.
    if (!platform_.helper->isRunning())
        return;
    control_.request(QStringLiteral("stop"));
    control_.waitForAnyStatus({QStringLiteral("idle"), QStringLiteral("down")}, 6s);
}

// The tray follows every status, listener or not, and shows connected for Connected alone. A
// status without a reason carries an explicit null, so the error key is present in each event.
void VpnPlugin::emitStatus(TunnelStatus status, const std::optional<QString>& error) {
    emit trayStateChanged(status == TunnelStatus::Connected);
    if (statusSink_) {
        statusSink_->success(
            QVariantMap{{vpn::statusEvent::kStatus, vpn::statusWord(status)},
                        {vpn::statusEvent::kError, error ? QVariant(*error) : QVariant::fromValue(nullptr)}});
    }
}

// Needs both signs: the status file can still say "up" after its writer has died, and the
// interface alone does not show that the helper considers the tunnel ready. An unreadable status
// counts as not up.
bool VpnPlugin::isTunnelUp() const {
    return control_.status() == QLatin1String("up") && detectUtun().has_value();
}

std::optional<QString> VpnPlugin::detectUtun() const {
    // The length is passed along because a string_view does not promise a terminating zero.
    return platform_.interfaces->findTunnel(
        QString::fromLatin1(kTunnelAddress.data(), qsizetype(kTunnelAddress.size())));
}

// Removes any earlier pair first, so a switch or reconnect does not leave two sets of timers
// ticking.
void VpnPlugin::startTimers() {
    stopTimers();
    statsTimer_ = new QTimer(this);
    latencyTimer_ = new QTimer(this);
    connect(statsTimer_, &QTimer::timeout, this, &VpnPlugin::statisticsTick);
    connect(latencyTimer_, &QTimer::timeout, this, &VpnPlugin::latencyTick);
    statsTimer_->start(1s);
    latencyTimer_->start(5s);
}

// May be called repeatedly: deleting a null pointer does nothing, and the pointers are cleared so
// that a timer is not deleted twice.
void VpnPlugin::stopTimers() {
    delete statsTimer_;
    delete latencyTimer_;
    statsTimer_ = nullptr;
    latencyTimer_ = nullptr;
}

bool VpnPlugin::tunnelStillUp() const {
    // A tunnel that came up without an interface of its own can only be judged by the helper's word.
    return control_.status() == QLatin1String("up") && (!utunName_ || detectUtun().has_value());
}

// Either gives up with Failed or goes to Connecting. In the second case desiredConnected_ stays
// true, which reconnectIfNeeded requires when the network comes back later.
void VpnPlugin::tunnelLost() {
    stopTimers();
    utunName_.reset();
    if (!networkChangeAutoConnect_ || !platform_.helper->isRunning()) {
        desiredConnected_ = false;
        emitStatus(TunnelStatus::Failed, vpn::failure::kTunnelLost);
        return;
    }
    emitStatus(TunnelStatus::Connecting);
    // Without a network the engine cannot reach its server; the network's return schedules the reconnect.
    if (networkSatisfied_)
        startReconnect();
}

void VpnPlugin::statisticsTick() {
    // Engines crash and helpers stop; counters that merely stop moving must not keep the tunnel "connected".
    if (desiredConnected_ && !reconnecting_ && !tunnelStillUp()) {
        tunnelLost();
        return;
    }
    const auto counters = utunName_ ? platform_.interfaces->counters(*utunName_) : std::nullopt;
    const quint64 rx = counters ? counters->received : 0;
    const quint64 tx = counters ? counters->sent : 0;
    // The counters are unsigned, so a value below the baseline, as after the interface was
    // recreated, would wrap to a huge number; it is reported as 0 instead. With a baseline of
    // 1000, a reading of 1500 gives 500 and a reading of 200 gives 0.
    const qint64 download = rx < baselineRx_ ? 0 : qint64(rx - baselineRx_);
    const qint64 upload = tx < baselineTx_ ? 0 : qint64(tx - baselineTx_);
    const qint64 uptime = connectDate_ ? connectDate_->secsTo(QDateTime::currentDateTimeUtc()) : 0;
    if (statsSink_) {
        statsSink_->success(QVariantMap{{vpn::statsEvent::kUpload, upload},
                                        {vpn::statsEvent::kDownload, download},
                                        {vpn::statsEvent::kLatency, qint64(lastLatencyMs_)},
                                        {vpn::statsEvent::kUptimeSec, uptime}});
    }
    emit trayStateChanged(true);
}

// Does nothing until a connect has resolved an address. Host, port and the last figure are copied
// so that the worker does not read members while the host thread may change them. A failed probe
// returns the figure it was given, so the statistics keep showing the last one measured.
void VpnPlugin::latencyTick() {
    if (!serverIpForPing_)
        return;
    const QPointer<VpnPlugin> plugin(this);
    const QString host = *serverIpForPing_;
    const int port = serverPortForPing_;
    const int previous = lastLatencyMs_;
    // The probe may take up to 3 s; the host thread keeps serving calls meanwhile.
    hostWork()->start([plugin, host, port, previous] {
        const int latency = tcpLatencyMs(host, port, previous);
        QMetaObject::invokeMethod(plugin.data(), [plugin, latency] {
            if (plugin)
                plugin->lastLatencyMs_ = latency;
        });
    });
}

} // namespace kestrow::runner
