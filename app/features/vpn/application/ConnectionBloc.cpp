// The connection controller's handlers: connect and switch, disconnect, the connect watchdog, the
// heartbeat, the native status and statistics feeds and the start-up reconciliation.
#include "ConnectionBloc.h"

#include "core/diagnostics/DiagnosticsService.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/features/AdBlockStats.h"
#include "core/features/FeatureFlags.h"
#include "core/network/ApiClient.h"
#include "core/platform/PlatformWord.h"
#include "core/storage/PreferenceStore.h"
#include "core/utils/JsonReader.h"
#include "features/vpn/platform/VpnConfigBuilder.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <stdexcept>

namespace kestrow {

using json = nlohmann::ordered_json;

namespace {

void log(const QString& line) {
    qDebug().noquote() << QStringLiteral("[ConnectionBloc] ") + line;
}

QString orNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

// Holds the client until the request is over, whatever happens to the controller meanwhile.
QCoro::Task<> sendUnawaited(std::shared_ptr<ApiClient> api, QByteArray method, QString path) {
    try {
        if (method == "DELETE")
            co_await api->client().del(path);
        else
            co_await api->client().post(path);
    } catch (...) {
    }
}

QString jsonAsText(const json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

const char* kindName(HttpError::Kind kind) {
    switch (kind) {
    case HttpError::Kind::ConnectTimeout:
        return "connectionTimeout";
    case HttpError::Kind::ReceiveTimeout:
        return "receiveTimeout";
    case HttpError::Kind::BadCertificate:
        return "badCertificate";
    case HttpError::Kind::BadResponse:
        return "badResponse";
    case HttpError::Kind::Cancel:
        return "cancel";
    case HttpError::Kind::ConnectionError:
        return "connectionError";
    case HttpError::Kind::Unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace

ConnectionBloc::ConnectionBloc(std::shared_ptr<ApiClient> api, std::shared_ptr<VpnPlatformInterface> platform,
                               PreferenceStore& preferences, QObject* parent)
    : ConnectionBloc(std::move(api), std::move(platform), preferences, realTimers(), parent) {}

ConnectionBloc::ConnectionBloc(std::shared_ptr<ApiClient> api, std::shared_ptr<VpnPlatformInterface> platform,
                               PreferenceStore& preferences, TimerFactory timers, QObject* parent)
    : QObject(parent)
    , api_(std::move(api))
    , platform_(std::move(platform))
    , preferences_(preferences)
    , timers_(std::move(timers)) {
    statusSubscription_ = QObject::connect(platform_.get(), &VpnPlatformInterface::statusEvent, this,
                                           &ConnectionBloc::nativeStatusUpdated);
    statsSubscription_ = QObject::connect(platform_.get(), &VpnPlatformInterface::statsEvent, this,
                                          &ConnectionBloc::nativeStatsUpdated);
}

ConnectionBloc::~ConnectionBloc() {
    close();
}

void ConnectionBloc::close() {
    watchdogTimer_.reset();
    heartbeatTimer_.reset();
    QObject::disconnect(statusSubscription_);
    QObject::disconnect(statsSubscription_);
    closed_ = true;
}

void ConnectionBloc::emitState(ConnectionState next) {
    if (closed_ || next == state_)
        return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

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

std::optional<QString> ConnectionBloc::resolveConnectionId() const {
    if (state_.is(ConnectionState::Kind::Connected))
        return state_.connection()->id;
    if (pendingConnection_)
        return pendingConnection_->id;
    return std::nullopt;
}

std::optional<ActiveConnection> ConnectionBloc::connectionFromCurrentState() const {
    if (state_.is(ConnectionState::Kind::Connected))
        return state_.connection();
    return pendingConnection_;
}

bool ConnectionBloc::isConnectBusy() const {
    return state_.is(ConnectionState::Kind::Connected) || state_.is(ConnectionState::Kind::Connecting) ||
           state_.is(ConnectionState::Kind::Preparing) || pendingConnection_.has_value();
}

void ConnectionBloc::armWatchdog() {
    cancelWatchdog();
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
    const std::shared_ptr<ApiClient> api = api_;
    const QString path = QStringLiteral("/connections/%1/heartbeat").arg(connectionId);
    heartbeatTimer_ =
        timers_(kHeartbeatInterval, true, [api, path] { launch(sendUnawaited(api, "POST", path)); });
}

void ConnectionBloc::stopHeartbeat() {
    heartbeatTimer_.reset();
}

void ConnectionBloc::forgetConnection(const QString& connectionId) {
    launch(sendUnawaited(api_, "DELETE", QStringLiteral("/connections/%1").arg(connectionId)));
}

std::optional<QString> ConnectionBloc::staleConnectionId(const HttpError& error) {
    if (!error.response() || error.response()->status != 400)
        return std::nullopt;
    const json& body = error.response()->data;
    QString message;
    if (body.is_object()) {
        const auto nested = body.find("error");
        if (nested != body.end() && nested->is_object() && nested->contains("message"))
            message = jsonAsText((*nested)["message"]);
        else
            message = body.contains("message") ? jsonAsText(body["message"]) : QStringLiteral("null");
    } else {
        message = jsonAsText(body);
    }
    if (!message.toLower().contains(QStringLiteral("already connected")))
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("connection ([0-9a-fA-F-]{8,})"));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QCoro::Task<> ConnectionBloc::onConnect(std::optional<QString> eventNodeId,
                                        std::optional<QString> eventProtocol, bool autoChoose) {
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<ApiClient> api = api_;
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;

    if (autoChoose) {
        preferredNodeId_.reset();
        pinnedProtocol_.reset();
        pinLoaded_ = true;
    } else if (eventNodeId) {
        preferredNodeId_ = eventNodeId;
        pinnedProtocol_ = eventProtocol;
        pinLoaded_ = true;
    }

    const std::optional<QString> oldId = resolveConnectionId();
    const std::optional<ActiveConnection> previous =
        state_.is(ConnectionState::Kind::Connected) ? state_.connection() : std::nullopt;
    const bool isSwitch = oldId.has_value();

    if (!isSwitch) {
        emitState(ConnectionState::preparing());
        bool granted = false;
        bool unavailable = false;
        try {
            granted = co_await platform->prepare();
        } catch (const VpnUnavailableException&) {
            unavailable = true;
        }
        if (!self)
            co_return;
        if (unavailable) {
            emitState(ConnectionState::failed(QStringLiteral("VPN is not available on this platform yet.")));
            co_return;
        }
        if (!granted) {
            emitState(ConnectionState::failed(QStringLiteral("VPN permission denied.")));
            co_return;
        }
        pendingConnection_.reset();
    }

    emitState(ConnectionState::connecting());
    armWatchdog();

    std::exception_ptr failure;
    try {
        log(QStringLiteral("calling POST /connections/connect (switch=%1)").arg(isSwitch ? "true" : "false"));

        if (!pinLoaded_ && !pinnedProtocol_)
            pinnedProtocol_ = preferences_.getString(kPinnedProtocolKey);
        QString protocol = QStringLiteral("auto");
        if (eventProtocol)
            protocol = *eventProtocol;
        else if (pinnedProtocol_)
            protocol = *pinnedProtocol_;
        else if (auto stored = preferences_.getString(kPreferredProtocolKey))
            protocol = *stored;
        const bool multiHop = preferences_.getBool(kMultiHopKey).value_or(false);
        if (!pinLoaded_) {
            if (!preferredNodeId_)
                preferredNodeId_ = preferences_.getString(kPinnedNodeIdKey);
            pinLoaded_ = true;
        }

        // A failed write leaves the pin for this process only; the connect itself does not depend on it.
        if (!preferredNodeId_) {
            (void)preferences_.remove(kPinnedNodeIdKey);
            (void)preferences_.remove(kPinnedProtocolKey);
        } else {
            (void)preferences_.setString(kPinnedNodeIdKey, *preferredNodeId_);
            if (pinnedProtocol_)
                (void)preferences_.setString(kPinnedProtocolKey, *pinnedProtocol_);
            else
                (void)preferences_.remove(kPinnedProtocolKey);
        }
        log(QStringLiteral("preferredNodeId=%1 (evPref=%2 auto=%3 pin=%1)")
                .arg(orNull(preferredNodeId_), orNull(eventNodeId), autoChoose ? "true" : "false"));

        QString deviceId = preferences_.getString(kDeviceIdKey).value_or(QString());
        if (deviceId.isEmpty()) {
            deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            (void)preferences_.setString(kDeviceIdKey, deviceId);
        }

        json body = json::object();
        body["deviceId"] = deviceId.toStdString();
        body["deviceOs"] = kPlatformWord;
        if (preferredNodeId_)
            body["preferredNodeId"] = preferredNodeId_->toStdString();
        body["supportedProtocols"] = json::array({"vless_reality", "nembra"});
        if (protocol != QStringLiteral("auto"))
            body["preferredProtocol"] = protocol.toStdString();
        if (multiHop)
            body["multiHop"] = true;

        const QString connectPath = QStringLiteral("/connections/connect");
        std::optional<HttpResponse> response;
        std::optional<QString> staleId;
        try {
            response = co_await api->client().post(connectPath, body);
        } catch (const HttpError& error) {
            staleId = staleConnectionId(error);
            if (!staleId)
                throw;
        }
        if (!self)
            co_return;
        if (!response) {
            log(QStringLiteral("clearing stale connection %1 and retrying").arg(*staleId));
            try {
                co_await api->client().del(QStringLiteral("/connections/%1").arg(*staleId));
            } catch (...) {
            }
            if (!self)
                co_return;
            if (!isSwitch) {
                try {
                    co_await platform->disconnect();
                } catch (...) {
                }
                if (!self)
                    co_return;
            }
            response = co_await api->client().post(connectPath, body);
            if (!self)
                co_return;
        }

        const json& grant = response->data;
        const JsonReader grantReader(grant, "a connect grant");
        const QString connectionId = grantReader.requiredText("connectionId");
        const QString nodeId = grantReader.requiredText("nodeId");
        const QString nodeName = grantReader.requiredText("nodeName");
        const QString nodeCountry = grantReader.requiredText("nodeCountry");
        const QString grantedProtocol = grantReader.requiredText("protocol");
        const VpnNode node({.id = nodeId,
                            .name = nodeName,
                            .country = nodeCountry,
                            .countryName = nodeCountry,
                            .protocol = grantedProtocol});
        pendingConnection_ = ActiveConnection{.id = connectionId,
                                              .node = node,
                                              .protocol = grantedProtocol,
                                              .status = QStringLiteral("connecting"),
                                              .startedAt = QDateTime::currentDateTime()};
        log(QStringLiteral("/connections/connect OK: %1 node %2").arg(connectionId, nodeId));

        QString config;
        if (grantedProtocol == QStringLiteral("nembra")) {
            const auto profile = grant.find("config");
            if (profile == grant.end() || !profile->is_object() || !profile->contains("json"))
                throw std::runtime_error("NEMBRA node returned no client profile");
            const json copy = (*profile)["json"];
            config = VpnConfigBuilder::buildNembraConfig(copy);
        } else {
            const json copy = grant;
            config = VpnConfigBuilder::buildXrayConfig(copy, FeatureFlags::adBlocking());
        }

        try {
            const bool killSwitch = preferences_.getBool(kKillSwitchKey).value_or(false);
            co_await platform->setKillSwitch(killSwitch);
            if (self) {
                QStringList apps;
                if (preferences_.getBool(kSplitTunnelingKey).value_or(false))
                    apps = preferences_.getStringList(kSplitTunnelAppsKey).value_or(QStringList());
                co_await platform->setSplitTunneling(apps);
            }
        } catch (...) {
        }
        if (!self)
            co_return;

        const QString serverName = nodeName.isEmpty() ? node.displayLocation() : nodeName;
        if (isSwitch) {
            co_await platform->switchServer(config, serverName);
            if (!self)
                co_return;
            forgetConnection(*oldId);
        } else {
            co_await platform->connect(config, serverName);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        handleConnectError(failure, previous);
}

void ConnectionBloc::handleConnectError(std::exception_ptr error,
                                        const std::optional<ActiveConnection>& previous) {
    pendingConnection_.reset();
    // A failed switch leaves the old tunnel up, so the user stays where they were.
    const auto restoreOr = [&](ConnectionState failed) {
        if (previous)
            emitState(ConnectionState::connected(*previous, zeroStats));
        else
            emitState(std::move(failed));
    };
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        const Failure mapped = ApiClient::mapError(error);
        const auto& response = httpError.response();
        log(QStringLiteral("HttpError: %1 %2 %3")
                .arg(QString::fromLatin1(kindName(httpError.kind())),
                     response ? QString::number(response->status) : QStringLiteral("null"),
                     httpError.message().isNull() ? QStringLiteral("null") : httpError.message()));
        log(QStringLiteral("response body: ") +
            (response ? QString::fromUtf8(response->rawBody) : QStringLiteral("null")));
        if (previous) {
            emitState(ConnectionState::connected(*previous, zeroStats));
        } else {
            emitState(ConnectionState::failed(mapped.message()));
            QString context = QStringLiteral("vpn-connect");
            if (response)
                context += QStringLiteral(" http%1").arg(response->status);
            DiagnosticsService::report(QStringLiteral("connect failed: ") + mapped.message(), context,
                                       QStringLiteral("connect-failed"));
        }
    } catch (const VpnUnavailableException&) {
        restoreOr(ConnectionState::failed(QStringLiteral("VPN is not available on this platform yet.")));
    } catch (const std::exception& other) {
        // C++ exceptions carry no stack trace; the error text is all there is to log.
        log(QStringLiteral("unexpected error: %1\n").arg(QString::fromUtf8(other.what())));
        restoreOr(ConnectionState::failed(QStringLiteral("Connection failed. Please try again.")));
    } catch (const Failure& other) {
        log(QStringLiteral("unexpected error: %1\n").arg(other.message()));
        restoreOr(ConnectionState::failed(QStringLiteral("Connection failed. Please try again.")));
    } catch (...) {
        log(QStringLiteral("unexpected error: unknown\n"));
        restoreOr(ConnectionState::failed(QStringLiteral("Connection failed. Please try again.")));
    }
}

void ConnectionBloc::nativeStatusUpdated(VpnStatusEvent event) {
    if (closed_)
        return;
    const std::optional<ActiveConnection> current =
        pendingConnection_ ? pendingConnection_ : connectionFromCurrentState();
    const bool busy =
        state_.is(ConnectionState::Kind::Connecting) || state_.is(ConnectionState::Kind::Preparing);
    const VpnTunnelStatus status = event.status;
    const bool idleLike = status == VpnTunnelStatus::Idle || status == VpnTunnelStatus::Preparing;

    if (status == VpnTunnelStatus::Connected || status == VpnTunnelStatus::Failed ||
        (status == VpnTunnelStatus::Idle && !busy))
        cancelWatchdog();

    if (idleLike) {
        // A connect in flight sees the host's idle state before its tunnel comes up.
        if (busy)
            return;
        stopHeartbeat();
        const std::optional<QString> id = resolveConnectionId();
        pendingConnection_.reset();
        if (id)
            forgetConnection(*id);
        emitState(ConnectionState::idle());
    } else if (status == VpnTunnelStatus::Connecting) {
        if (!state_.is(ConnectionState::Kind::Connected))
            emitState(ConnectionState::connecting());
    } else if (status == VpnTunnelStatus::Connected) {
        if (current) {
            emitState(
                ConnectionState::connected(current->withStatus(QStringLiteral("connected")), zeroStats));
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
        emitState(ConnectionState::failed(event.error.value_or(QStringLiteral("Tunnel error."))));
    }
}

void ConnectionBloc::nativeStatsUpdated(VpnTunnelStats stats) {
    if (closed_)
        return;
    if (FeatureFlags::adBlocking())
        AdBlockStats::tick();
    if (!state_.is(ConnectionState::Kind::Connected))
        return;
    emitState(ConnectionState::connected(*state_.connection(), ConnectionStats{.upload = stats.upload,
                                                                               .download = stats.download,
                                                                               .latency = stats.latency,
                                                                               .uptime = stats.uptime}));
}

QCoro::Task<> ConnectionBloc::onDisconnect() {
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    cancelWatchdog();
    const std::optional<QString> id = resolveConnectionId();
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
    if (unavailable) {
        pendingConnection_.reset();
        emitState(ConnectionState::idle());
    }
    forgetConnection(*id);
}

QCoro::Task<> ConnectionBloc::onWatchdog() {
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
    emitState(ConnectionState::failed(QStringLiteral("Connection timed out. Tap to try again.")));
    DiagnosticsService::report(QStringLiteral("connect watchdog timeout (no native status)"),
                               QStringLiteral("vpn-watchdog"), QStringLiteral("connect-timeout"));
}

QCoro::Task<> ConnectionBloc::onActiveConnectionChecked() {
    if (isConnectBusy())
        co_return;
    QPointer<ConnectionBloc> self(this);
    const std::shared_ptr<ApiClient> api = api_;
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;

    bool running = false;
    try {
        running = co_await platform->isRunning();
    } catch (...) {
    }
    if (!self)
        co_return;
    json active = json::object();
    try {
        const HttpResponse response = co_await api->client().get(QStringLiteral("/connections/active"));
        if (response.data.is_object())
            active = response.data;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Every member only refines a default, so a member of a stray type reads as absent.
    const JsonReader record(active, "the active connection");
    const QString backendStatus = record.lenientText("status").value_or(QString());
    const bool backendUp =
        backendStatus == QStringLiteral("connected") || backendStatus == QStringLiteral("connecting");

    // A connect started while this waited owns the connection now; adopting or ending anything would
    // overwrite its record or stop its tunnel.
    if (isConnectBusy())
        co_return;

    if (running && backendUp) {
        // Without its id the record could never be heartbeaten or deleted, so it cannot be adopted.
        const QString id = record.lenientText("id").value_or(QString());
        if (id.isEmpty())
            throw std::runtime_error("active connection without a text id");
        const JsonReader nodeRecord = record.lenientObject("node", "the active connection's node");
        const QString protocol = record.lenientText("protocol").value_or(QStringLiteral("vless_reality"));
        const VpnNode node(
            {.id = record.lenientText("nodeId").value_or(QString()),
             .name = nodeRecord.lenientText("name").value_or(QStringLiteral("VPN Server")),
             .country = nodeRecord.lenientText("country").value_or(QStringLiteral("US")),
             .countryName = nodeRecord.lenientText("countryName").value_or(QStringLiteral("United States")),
             .protocol = protocol});
        std::optional<QDateTime> startedAt;
        if (const QString text = record.lenientText("startedAt").value_or(QString()); !text.isEmpty()) {
            const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (parsed.isValid())
                startedAt = parsed;
        }
        pendingConnection_ = ActiveConnection{.id = id,
                                              .node = node,
                                              .protocol = protocol,
                                              .status = QStringLiteral("connected"),
                                              .startedAt = startedAt};
        // The heartbeat waits for the host's next "connected" status, which proves the tunnel carries
        // traffic.
        emitState(ConnectionState::connected(*pendingConnection_, zeroStats));
        co_return;
    }

    if (!running && backendUp) {
        if (const auto id = record.lenientText("id"))
            forgetConnection(*id);
    } else if (running && !backendUp) {
        try {
            co_await platform->disconnect();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    if (isConnectBusy())
        co_return;
    pendingConnection_.reset();
    emitState(ConnectionState::idle());
}

} // namespace kestrow
