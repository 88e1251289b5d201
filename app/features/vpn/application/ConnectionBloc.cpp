// The connection controller's handlers: connect and switch, disconnect, the connect watchdog, the
// heartbeat, the native status and statistics feeds and the start-up reconciliation.
#include "ConnectionBloc.h"

#include "core/device/PlatformWord.h"
#include "core/diagnostics/DiagnosticsService.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/Texts.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/domain/VpnConfigBuilder.h"

#include <QDebug>
#include <QPointer>
#include <stdexcept>

namespace kestrow {

namespace {

// noquote stops qDebug from printing the text in quotation marks with its line breaks escaped,
// which matters for the multi-line error texts.
void log(const QString& line) {
    qDebug().noquote() << QStringLiteral("[ConnectionBloc] ") + line;
}

// Keeps an absent id distinguishable from an empty one in the log.
QString orNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

// Both hold the repository until the call is over, whatever happens to the controller meanwhile; their
// outcome never matters.
QCoro::Task<> sendHeartbeat(std::shared_ptr<ConnectionRepository> connections, QString connectionId) {
    (void)co_await connections->sendHeartbeat(std::move(connectionId));
}

QCoro::Task<> endRecord(std::shared_ptr<ConnectionRepository> connections, QString connectionId) {
    (void)co_await connections->endConnection(std::move(connectionId));
}

// A stale record may be the tunnel an earlier run left up: a first connect stops it before asking again,
// while a switch keeps its own tunnel up.
QCoro::Task<> stopLeftoverTunnel(QPointer<ConnectionBloc> self,
                                 std::shared_ptr<VpnPlatformInterface> platform, bool isSwitch) {
    // With the controller gone there is no connect left to prepare for, so the tunnel is not
    // touched.
    if (!self || isSwitch)
        co_return;
    // A failed stop is swallowed so that it cannot turn the connect it prepares for into an error.
    try {
        co_await platform->disconnect();
    } catch (...) {
    }
}

} // namespace

// Delegates with realTimers(), so both constructors share one initialization and a caller can
// supply its own timers through the other.
ConnectionBloc::ConnectionBloc(std::shared_ptr<ConnectionRepository> connections,
                               std::shared_ptr<VpnPlatformInterface> platform,
                               ConnectionPreferences preferences, QObject* parent)
    : ConnectionBloc(std::move(connections), std::move(platform), preferences, realTimers(), parent) {}

ConnectionBloc::ConnectionBloc(std::shared_ptr<ConnectionRepository> connections,
                               std::shared_ptr<VpnPlatformInterface> platform,
                               ConnectionPreferences preferences, TimerFactory timers, QObject* parent)
    : QObject(parent)
    , connections_(std::move(connections))
    , platform_(std::move(platform))
    , preferences_(preferences)
    , timers_(std::move(timers)) {
    // Listening starts in the constructor, so no event sent after construction is missed. The
    // handles are kept so that close() can cut both feeds before the object is destroyed.
    statusSubscription_ = QObject::connect(platform_.get(), &VpnPlatformInterface::statusEvent, this,
                                           &ConnectionBloc::nativeStatusUpdated);
    statsSubscription_ = QObject::connect(platform_.get(), &VpnPlatformInterface::statsEvent, this,
                                          &ConnectionBloc::nativeStatsUpdated);
}

ConnectionBloc::~ConnectionBloc() {
    close();
}

// Makes the controller inert: the timers and feeds go, and closed_ silences emitState and the
// native handlers, which also covers coroutines that resume later. It can run twice, so the
// destructor may follow an explicit close().
void ConnectionBloc::close() {
    watchdogTimer_.reset();
    heartbeatTimer_.reset();
    QObject::disconnect(statusSubscription_);
    QObject::disconnect(statsSubscription_);
    closed_ = true;
}

// The handlers change state_ through this method. An equal state is dropped, so a second idle in a
// row, for example, sends no signal.
void ConnectionBloc::emitState(ConnectionState next) {
    if (closed_ || next == state_)
        return;
    // Stored before the signal goes out, so a receiver that calls state() sees the new value.
    state_ = std::move(next);
    emit stateChanged(state_);
}

// The caller gets no result back; the outcome of the launched coroutine shows up through
// stateChanged.
void ConnectionBloc::connectRequested(std::optional<QString> preferredNodeId,
                                      std::optional<QString> preferredProtocol, bool autoChoose) {
    launch(onConnect(std::move(preferredNodeId), std::move(preferredProtocol), autoChoose));
}

void ConnectionBloc::disconnectRequested() {
    launch(onDisconnect());
}

void ConnectionBloc::connectWatchdogFired() {
    launch(onWatchdog());
}

void ConnectionBloc::activeConnectionChecked() {
    launch(onActiveConnectionChecked());
}

// Finds the id of the backend record to end or replace. A Connected state is asked first; the
// pending grant covers the time when the backend has given out a record but the tunnel is not up.
// No value means no record is known.
std::optional<QString> ConnectionBloc::resolveConnectionId() const {
    if (state_.is(ConnectionState::Kind::Connected))
        return state_.connection()->id;
    if (pendingConnection_)
        return pendingConnection_->id;
    return std::nullopt;
}

// Looks in the same two places as resolveConnectionId, in the same order, but returns the whole
// connection.
std::optional<ActiveConnection> ConnectionBloc::connectionFromCurrentState() const {
    if (state_.is(ConnectionState::Kind::Connected))
        return state_.connection();
    return pendingConnection_;
}

// The pending grant counts as well, because it can outlast the visible state: during Disconnecting
// it is held until the host reports idle.
bool ConnectionBloc::isConnectBusy() const {
    return state_.is(ConnectionState::Kind::Connected) || state_.is(ConnectionState::Kind::Connecting) ||
           state_.is(ConnectionState::Kind::Preparing) || pendingConnection_.has_value();
}

// Limits how long a connect may go without an answer from the host. The earlier timer is dropped
// first, so a new attempt gets the full kWatchdogDelay.
void ConnectionBloc::armWatchdog() {
    cancelWatchdog();
    // QPointer turns null when the controller is destroyed, so a callback that runs late does
    // nothing.
    QPointer<ConnectionBloc> self(this);
    watchdogTimer_ = timers_(kWatchdogDelay, false, [self] {
        if (self)
            self->connectWatchdogFired();
    });
}

void ConnectionBloc::cancelWatchdog() {
    watchdogTimer_.reset();
}

void ConnectionBloc::startHeartbeat(const QString& connectionId) {
    stopHeartbeat();
    // The callback holds the repository and the id by value and never touches the controller, so
    // it needs no guard.
    heartbeatTimer_ = timers_(kHeartbeatInterval, true, [connections = connections_, connectionId] {
        launch(sendHeartbeat(connections, connectionId));
    });
}

void ConnectionBloc::stopHeartbeat() {
    heartbeatTimer_.reset();
}

// The record is ended without waiting for the backend's answer, so a slow call cannot hold up the
// state change that follows.
void ConnectionBloc::forgetConnection(const QString& connectionId) {
    launch(endRecord(connections_, connectionId));
}

ConnectionRequest ConnectionBloc::requestFor(const std::optional<QString>& eventNodeId,
                                             const std::optional<QString>& eventProtocol, bool autoChoose) {
    // Read from the preferences only when no connect in this run has set a pin yet; from then on
    // the copy in memory counts.
    if (!pin_)
        pin_ = preferences_.pin();
    // The first source that has a protocol wins: the event, the pin, the stored preference, then
    // "auto". An event that says "auto" therefore overrides a pinned protocol, and the request
    // below goes out without a preferred one.
    QString protocol = QStringLiteral("auto");
    if (eventProtocol)
        protocol = *eventProtocol;
    else if (pin_->protocol)
        protocol = *pin_->protocol;
    else if (auto stored = preferences_.preferredProtocol())
        protocol = *stored;
    // Saved before the backend is asked, so the choice is kept even if the connect fails.
    preferences_.savePin(*pin_);
    // Both %1 places take the pinned id, since arg replaces every occurrence of a marker.
    log(QStringLiteral("preferredNodeId=%1 (evPref=%2 auto=%3 pin=%1)")
            .arg(orNull(pin_->nodeId), orNull(eventNodeId), autoChoose ? "true" : "false"));
    // The node comes from the pin alone. onConnect has already copied an event's node into it, and
    // eventNodeId serves only the log line here.
    return ConnectionRequest{.deviceId = preferences_.deviceId(),
                             .preferredNodeId = pin_->nodeId,
                             .preferredProtocol =
                                 protocol == QStringLiteral("auto") ? std::nullopt : std::optional(protocol),
                             .multiHop = preferences_.multiHop()};
}

// Runs one connect or switch up to the request to the host. Success is not announced here:
// Connected follows from the host's status in nativeStatusUpdated. After each co_await self must
// be tested before a member is touched.
QCoro::Task<> ConnectionBloc::onConnect(std::optional<QString> eventNodeId,
                                        std::optional<QString> eventProtocol, bool autoChoose) {
    QPointer<ConnectionBloc> self(this);
    // Local shares keep both services alive across the suspensions, even if the controller is
    // destroyed meanwhile.
    const std::shared_ptr<ConnectionRepository> connections = connections_;
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;

    // autoChoose clears the pin even if a node id came along; a node id replaces it together with
    // its protocol. With neither, the earlier pin stays, which is how the home page connects to
    // the last choice again.
    if (autoChoose)
        pin_ = ConnectionPreferences::Pin{};
    else if (eventNodeId)
        pin_ = ConnectionPreferences::Pin{.nodeId = eventNodeId, .protocol = eventProtocol};

    // Both snapshots must be taken before Connecting replaces the state they read. oldId is also
    // set when only a grant is pending, whereas previous needs a Connected state. So a second
    // connect between the grant and the running tunnel counts as a switch but has nothing to fall
    // back to.
    const std::optional<QString> oldId = resolveConnectionId();
    const std::optional<ActiveConnection> previous =
        state_.is(ConnectionState::Kind::Connected) ? state_.connection() : std::nullopt;
    const bool isSwitch = oldId.has_value();

    // A switch skips prepare() and goes straight to Connecting. When permission fails,
    // permissionGranted has already published the reason, so returning is enough.
    if (!isSwitch && !co_await permissionGranted())
        co_return;

    emitState(ConnectionState::connecting());
    // Armed only now, so the time prepare() takes is not counted against the connect.
    armWatchdog();

    std::exception_ptr failure;
    try {
        log(QStringLiteral("calling POST /connections/connect (switch=%1)").arg(isSwitch ? "true" : "false"));
        const ConnectionRequest request = requestFor(eventNodeId, eventProtocol, autoChoose);
        // The repository gets these for a stale record in the way. Neither captures a bare this,
        // because the controller may be gone by the time they run.
        const StaleRecordSteps steps{
            .clearing =
                [](const QString& staleId) {
                    log(QStringLiteral("clearing stale connection %1 and retrying").arg(staleId));
                },
            .cleared = [self, platform, isSwitch] { return stopLeftoverTunnel(self, platform, isSwitch); }};
        const Either<ConnectFailure, ConnectionGrant> answer = co_await connections->connect(request, steps);
        if (!self)
            co_return;
        // A refusal is dealt with inside the fold and yields no grant. The tunnel is started
        // outside it, since a co_await in the lambda would make the lambda a coroutine of its own.
        const std::optional<ConnectionGrant> grant = answer.fold(
            [&](const ConnectFailure& refused) {
                handleConnectFailure(refused, previous);
                return std::optional<ConnectionGrant>();
            },
            [](const ConnectionGrant& granted) { return std::optional(granted); });
        // Awaited inside the try, so an error from the host's connect or switch call ends in
        // handleConnectError.
        if (grant)
            co_await startTunnel(*grant, oldId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        handleConnectError(failure, previous);
}

QCoro::Task<bool> ConnectionBloc::permissionGranted() {
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    // Preparing also makes isConnectBusy true, which keeps the start-up check from adopting or
    // stopping anything meanwhile.
    emitState(ConnectionState::preparing());
    bool granted = false;
    bool unavailable = false;
    try {
        granted = co_await platform->prepare();
    } catch (const VpnUnavailableException&) {
        unavailable = true;
    }
    if (!self)
        co_return false;
    if (unavailable) {
        emitState(ConnectionState::failed(Texts::instance().current()->vpnUnavailable()));
        co_return false;
    }
    if (!granted) {
        emitState(ConnectionState::failed(Texts::instance().current()->vpnPermissionDenied()));
        co_return false;
    }
    // No grant existed when this step was chosen; one stored while prepare() was waiting is
    // dropped here.
    pendingConnection_.reset();
    co_return true;
}

QCoro::Task<> ConnectionBloc::startTunnel(ConnectionGrant grant, std::optional<QString> oldId) {
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    // Refers into the coroutine's own copy of the grant, so it stays valid across the suspensions.
    const VpnNode& node = grant.node;
    // Set before the host is asked, because its Connected status may arrive before the call
    // returns and nativeStatusUpdated needs to know which connection it belongs to. After this
    // only oldId still names the record being replaced.
    pendingConnection_ = ActiveConnection{.id = grant.connectionId,
                                          .node = node,
                                          .protocol = node.protocol(),
                                          .status = QStringLiteral("connecting"),
                                          .startedAt = QDateTime::currentDateTime()};
    log(QStringLiteral("/connections/connect OK: %1 node %2").arg(grant.connectionId, node.id()));
    const QString config = VpnConfigBuilder::buildTunnelConfig(grant, FeatureFlags::adBlocking());

    // Sent before the tunnel starts, but an error does not stop the connect. One try covers both
    // calls, so if the kill switch call throws, the split tunnelling call is skipped too.
    try {
        co_await platform->setKillSwitch(preferences_.killSwitch());
        if (self)
            co_await platform->setSplitTunneling(preferences_.splitTunnelApps());
    } catch (...) {
    }
    if (!self)
        co_return;

    const QString serverName = node.name().isEmpty() ? node.displayLocation() : node.name();
    // A switch ends the old record only after switchServer has succeeded. If that call throws, the
    // record is still there for the previous connection to be restored.
    if (oldId) {
        co_await platform->switchServer(config, serverName);
        if (!self)
            co_return;
        forgetConnection(*oldId);
    } else {
        co_await platform->connect(config, serverName);
    }
}

// After a failed switch the earlier connection shows as Connected again, with zero statistics
// until the host's next ones arrive. Without an earlier connection the failure itself is shown.
void ConnectionBloc::restoreOrFail(const std::optional<ActiveConnection>& previous, ConnectionState failed) {
    if (previous)
        emitState(ConnectionState::connected(*previous, zeroStats));
    else
        emitState(std::move(failed));
}

void ConnectionBloc::handleConnectFailure(const ConnectFailure& failure,
                                          const std::optional<ActiveConnection>& previous) {
    pendingConnection_.reset();
    // When fromExchange() is false the user sees the general text and nothing is reported;
    // otherwise the failure's own message is shown.
    if (!failure.fromExchange()) {
        log(QStringLiteral("unexpected error: %1\n").arg(failure.details().join(u'\n')));
        restoreOrFail(previous, ConnectionState::failed(Texts::instance().current()->connectFailed()));
        return;
    }
    for (const QString& line : failure.details())
        log(line);
    restoreOrFail(previous, ConnectionState::failed(failure.message()));
    // A switch that fails leaves the user connected; only a first connect that fails concerns the operators.
    if (previous)
        return;
    // The status is added when there is one: 503 gives "vpn-connect http503".
    QString context = QStringLiteral("vpn-connect");
    if (failure.status())
        context += QStringLiteral(" http%1").arg(*failure.status());
    DiagnosticsService::report(QStringLiteral("connect failed: ") + failure.message(), context,
                               QStringLiteral("connect-failed"));
}

void ConnectionBloc::handleConnectError(std::exception_ptr error,
                                        const std::optional<ActiveConnection>& previous) {
    // Cleared because nativeStatusUpdated prefers a pending grant to the state and would credit
    // later events to the connection that failed.
    pendingConnection_.reset();
    try {
        // Rethrown so the handlers can sort it by type. VpnUnavailableException derives from
        // std::runtime_error, so its handler must stand before the one for std::exception.
        std::rethrow_exception(error);
    } catch (const VpnUnavailableException&) {
        restoreOrFail(previous, ConnectionState::failed(Texts::instance().current()->vpnUnavailable()));
    } catch (const std::exception& other) {
        // C++ exceptions carry no stack trace; the error text is all there is to log.
        log(QStringLiteral("unexpected error: %1\n").arg(QString::fromUtf8(other.what())));
        restoreOrFail(previous, ConnectionState::failed(Texts::instance().current()->connectFailed()));
    } catch (const Failure& other) {
        log(QStringLiteral("unexpected error: %1\n").arg(other.message()));
        restoreOrFail(previous, ConnectionState::failed(Texts::instance().current()->connectFailed()));
    } catch (...) {
        log(QStringLiteral("unexpected error: unknown\n"));
        restoreOrFail(previous, ConnectionState::failed(Texts::instance().current()->connectFailed()));
    }
}

void ConnectionBloc::nativeStatusUpdated(VpnStatusEvent event) {
    if (closed_)
        return;
    // The newest grant comes first, so a Connected status after a switch belongs to the new node.
    // With none pending, as after a failed switch, the Connected state supplies the connection.
    const std::optional<ActiveConnection> current =
        pendingConnection_ ? pendingConnection_ : connectionFromCurrentState();
    const bool busy =
        state_.is(ConnectionState::Kind::Connecting) || state_.is(ConnectionState::Kind::Preparing);
    const VpnTunnelStatus status = event.status;
    const bool idleLike = status == VpnTunnelStatus::Idle || status == VpnTunnelStatus::Preparing;

    // Connected and Failed settle an attempt. Idle does so only outside a connect, so one that
    // stays stuck at idle still runs into the watchdog.
    if (status == VpnTunnelStatus::Connected || status == VpnTunnelStatus::Failed ||
        (status == VpnTunnelStatus::Idle && !busy))
        cancelWatchdog();

    if (idleLike) {
        // A connect in flight sees the host's idle state before its tunnel comes up.
        if (busy)
            return;
        stopHeartbeat();
        // Read before the grant and the state are cleared, since those are its only sources.
        const std::optional<QString> id = resolveConnectionId();
        pendingConnection_.reset();
        if (id)
            forgetConnection(*id);
        emitState(ConnectionState::idle());
    } else if (status == VpnTunnelStatus::Connecting) {
        // While connected this is the host restoring a lost tunnel on its own (a switch goes through
        // Connecting first): the tunnel is down until it says connected again, so it must not look up.
        if (state_.is(ConnectionState::Kind::Connected))
            emitState(ConnectionState::connected(
                state_.connection()->withStatus(QStringLiteral("connecting")), zeroStats));
        else
            emitState(ConnectionState::connecting());
    } else if (status == VpnTunnelStatus::Connected) {
        // Without a known connection the status changes nothing; adopting a tunnel that was
        // already up is left to onActiveConnectionChecked.
        if (current) {
            emitState(
                ConnectionState::connected(current->withStatus(QStringLiteral("connected")), zeroStats));
            // Restarted on each Connected status, which moves the heartbeat to the new id after a
            // switch and starts it for an adopted connection.
            startHeartbeat(current->id);
        }
    } else if (status == VpnTunnelStatus::Disconnecting) {
        emitState(ConnectionState::disconnecting());
    } else if (status == VpnTunnelStatus::Failed) {
        stopHeartbeat();
        const std::optional<QString> id = resolveConnectionId();
        pendingConnection_.reset();
        if (id)
            forgetConnection(*id);
        // The host's detail is shown as it came; the general text stands in only when it sent
        // none.
        emitState(ConnectionState::failed(event.error.value_or(Texts::instance().current()->tunnelError())));
    }
}

void ConnectionBloc::nativeStatsUpdated(VpnTunnelStats stats) {
    if (closed_)
        return;
    if (FeatureFlags::adBlocking())
        AdBlockStats::tick();
    if (!state_.is(ConnectionState::Kind::Connected))
        return;
    // Only the figures change. The connection keeps its status text, so statistics that arrive
    // while the host restores a tunnel leave "connecting" in place.
    emitState(ConnectionState::connected(*state_.connection(), ConnectionStats{.upload = stats.upload,
                                                                               .download = stats.download,
                                                                               .latency = stats.latency,
                                                                               .uptime = stats.uptime}));
}

QCoro::Task<> ConnectionBloc::onDisconnect() {
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    // A connect the user has given up must not be reported as timed out later.
    cancelWatchdog();
    const std::optional<QString> id = resolveConnectionId();
    // There is no record to end, but a tunnel may still be running or starting, so the host is
    // told to stop. Its errors are ignored and the state becomes idle either way.
    if (!id) {
        try {
            co_await platform->disconnect();
        } catch (...) {
        }
        if (self)
            emitState(ConnectionState::idle());
        co_return;
    }
    emitState(ConnectionState::disconnecting());
    bool unavailable = false;
    try {
        co_await platform->disconnect();
    } catch (const VpnUnavailableException&) {
        unavailable = true;
    }
    if (!self)
        co_return;
    // With a host, its idle status leads nativeStatusUpdated to clear the grant and publish Idle.
    // Without one no such event can come, so both are done here.
    if (unavailable) {
        pendingConnection_.reset();
        emitState(ConnectionState::idle());
    }
    forgetConnection(*id);
}

QCoro::Task<> ConnectionBloc::onWatchdog() {
    // A timer that fires once the connect has settled finds another state and does nothing.
    if (!state_.is(ConnectionState::Kind::Connecting) && !state_.is(ConnectionState::Kind::Preparing))
        co_return;
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    log(QStringLiteral("connect watchdog fired — resetting stuck state"));
    try {
        co_await platform->disconnect();
    } catch (...) {
    }
    if (!self)
        co_return;
    pendingConnection_.reset();
    emitState(ConnectionState::failed(Texts::instance().current()->connectTimedOut()));
    DiagnosticsService::report(QStringLiteral("connect watchdog timeout (no native status)"),
                               QStringLiteral("vpn-watchdog"), QStringLiteral("connect-timeout"));
}

// Brings host and backend into line. If both are up, the connection is adopted; if only the
// backend is, its record is ended; if only the host is, its tunnel is stopped. Except after an
// adoption, the result is Idle.
QCoro::Task<> ConnectionBloc::onActiveConnectionChecked() {
    if (isConnectBusy())
        co_return;
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<ConnectionRepository> connections = connections_;
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;

    // A host that throws counts as not running, so a record marked "connected" is then ended, not
    // adopted.
    bool running = false;
    try {
        running = co_await platform->isRunning();
    } catch (...) {
    }
    if (!self)
        co_return;
    const Either<Failure, std::optional<RecordedConnection>> answer =
        co_await connections->activeConnection();
    if (!self)
        co_return;
    // A backend that cannot be asked holds no record this run could adopt.
    const std::optional<RecordedConnection> record =
        answer.fold([](const Failure&) { return std::optional<RecordedConnection>(); },
                    [](const std::optional<RecordedConnection>& found) { return found; });
    const bool backendUp = record && (record->status == QStringLiteral("connected") ||
                                      record->status == QStringLiteral("connecting"));

    // A connect started while this waited owns the connection now; adopting or ending anything would
    // overwrite its record or stop its tunnel.
    if (isConnectBusy())
        co_return;

    if (running && backendUp) {
        // Without its id the record could never be heartbeaten or deleted, so it cannot be adopted.
        const QString id = record->id.value_or(QString());
        if (id.isEmpty())
            throw std::runtime_error("active connection without a text id");
        // Held as pending besides being in the state, so the connection is still known once the
        // state moves on, for instance to Disconnecting.
        pendingConnection_ = ActiveConnection{.id = id,
                                              .node = record->node,
                                              .protocol = record->node.protocol(),
                                              .status = QStringLiteral("connected"),
                                              .startedAt = record->startedAt};
        // The heartbeat waits for the host's next "connected" status, which proves the tunnel carries
        // traffic.
        emitState(ConnectionState::connected(*pendingConnection_, zeroStats));
        co_return;
    }

    if (!running && backendUp) {
        if (record->id)
            forgetConnection(*record->id);
    } else if (running && !backendUp) {
        try {
            co_await platform->disconnect();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    // Stopping the tunnel suspended this coroutine, so a connect may have begun since; its grant
    // and state must not be cleared.
    if (isConnectBusy())
        co_return;
    pendingConnection_.reset();
    emitState(ConnectionState::idle());
}

} // namespace kestrow
