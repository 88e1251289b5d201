/*
 * Translates between the typed VPN interface and the untyped QVariant messages of the host.
 * Outgoing calls pass through invoke, which turns a reply into a plain value or an exception.
 * Incoming events pass through the static decoders, and a signal is emitted only for one that
 * decodes. The status feed and the timer form a loop: an error or end cancels the feed and starts
 * the timer, whose timeout listens again.
 */
#include "VpnMethodChannel.h"

#include "channel/contract/VpnChannelContract.h"

#include <cmath>

namespace kestrow {

namespace {

namespace vpn = channel::vpn;

// The test is on the stored type, not on convertibility: the text "12" or a bool would convert to
// a number but is rejected here.
bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
           value.typeId() == QMetaType::Double;
}

// QVariantMap::value gives an invalid QVariant, of UnknownType, for a missing key, while an
// explicit null may arrive as Nullptr. Both must count as absent. An empty string is neither: it
// is still text.
bool isNull(const QVariant& value) {
    return value.typeId() == QMetaType::UnknownType || value.typeId() == QMetaType::Nullptr;
}

// Absent counts as 0, fractions are cut toward zero, anything but a number spoils the event.
std::optional<qint64> wholeNumber(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (isNull(value))
        return 0;
    if (!isNumber(value))
        return std::nullopt;
    // Truncation leaves NaN and infinity as they are, so one test afterwards catches both. 12.9
    // becomes 12 and -0.5 becomes 0.
    if (value.typeId() == QMetaType::Double) {
        const double number = std::trunc(value.toDouble());
        if (!std::isfinite(number))
            return std::nullopt;
        return qint64(number);
    }
    return value.toLongLong();
}

// Absent or null is nothing; text is itself; anything else spoils the event.
std::optional<std::optional<QString>> optionalText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    // The type is spelled out because a bare nullopt would empty the outer optional, which means a
    // spoiled event. With no key the result is a filled outer optional around an empty inner one;
    // with the number 5 under the key the outer one is empty.
    if (isNull(value))
        return std::optional<QString>();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

// A tunnel lost without a disconnect is shown like one that was never up; the failure detail tells them
// apart.
VpnTunnelStatus tunnelStatus(vpn::TunnelStatus status) {
    switch (status) {
    case vpn::TunnelStatus::Idle:
    case vpn::TunnelStatus::Disconnected:
        return VpnTunnelStatus::Idle;
    case vpn::TunnelStatus::Preparing:
        return VpnTunnelStatus::Preparing;
    case vpn::TunnelStatus::Connecting:
        return VpnTunnelStatus::Connecting;
    case vpn::TunnelStatus::Connected:
        return VpnTunnelStatus::Connected;
    case vpn::TunnelStatus::Disconnecting:
        return VpnTunnelStatus::Disconnecting;
    case vpn::TunnelStatus::Failed:
        return VpnTunnelStatus::Failed;
    }
    // The switch has no default, and getting here is undefined behaviour, so a new contract status
    // needs its own case above.
    Q_UNREACHABLE();
}

// No word, or one this side does not know, reads as idle.
VpnTunnelStatus statusFromWord(const std::optional<QString>& word) {
    // Both a missing word and an unknown one end as nullopt, so the fallback on the next line
    // serves the two cases.
    const auto status = word ? vpn::tunnelStatusFromWord(*word) : std::nullopt;
    return status ? tunnelStatus(*status) : VpnTunnelStatus::Idle;
}

QVariantMap connectArguments(const QString& config, const QString& serverName) {
    return {{vpn::argument::kConfig, config}, {vpn::argument::kServerName, serverName}};
}

} // namespace

VpnMethodChannel::VpnMethodChannel(channel::BinaryMessenger& messenger, QObject* parent)
    : VpnPlatformInterface(parent)
    , methods_(messenger, vpn::kMethodChannel)
    , status_(messenger, vpn::kStatusChannel)
    , stats_(messenger, vpn::kStatsChannel) {
    // One shot per heal. Starting a running timer restarts it, so an error followed at once by the
    // stream's end leads to a single new listen, 500 ms after the later of the two.
    healTimer_.setSingleShot(true);
    healTimer_.setInterval(500);
    QObject::connect(&healTimer_, &QTimer::timeout, this, [this] {
        if (!status_.isListening())
            listenToStatus();
    });
    QObject::connect(&status_, &channel::EventChannel::eventReceived, this, [this](const QVariant& event) {
        if (const auto decoded = decodeStatus(event))
            emit statusEvent(*decoded);
    });
    // A failure and a regular end are handled alike: neither leaves a feed that can be relied on
    // to deliver further statuses.
    QObject::connect(&status_, &channel::EventChannel::errorReceived, this, &VpnMethodChannel::heal);
    QObject::connect(&status_, &channel::EventChannel::streamEnded, this, &VpnMethodChannel::heal);
    QObject::connect(&stats_, &channel::EventChannel::eventReceived, this, [this](const QVariant& event) {
        if (const auto decoded = decodeStats(event))
            emit statsEvent(*decoded);
    });
    // Listening starts after the handlers are connected, so that an event or error arriving right
    // away is not lost.
    listenToStatus();
    stats_.listen();
}

void VpnMethodChannel::listenToStatus() {
    status_.listen();
}

// The cancel comes before the timer because the timeout skips a feed that is still listening; one
// left open after an error would otherwise not be listened to again.
void VpnMethodChannel::heal() {
    status_.cancel();
    healTimer_.start();
}

std::optional<VpnStatusEvent> VpnMethodChannel::decodeStatus(const QVariant& event) {
    if (event.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const auto status = optionalText(map, vpn::statusEvent::kStatus);
    const auto error = optionalText(map, vpn::statusEvent::kError);
    // Only the outer optionals are tested: a wrong type drops the event, while an absent status or
    // error passes. An empty map therefore decodes to Idle without an error text.
    if (!status || !error)
        return std::nullopt;
    return VpnStatusEvent{statusFromWord(*status), *error};
}

std::optional<VpnTunnelStats> VpnMethodChannel::decodeStats(const QVariant& event) {
    if (event.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const auto upload = wholeNumber(map, vpn::statsEvent::kUpload);
    const auto download = wholeNumber(map, vpn::statsEvent::kDownload);
    const auto latency = wholeNumber(map, vpn::statsEvent::kLatency);
    const auto uptime = wholeNumber(map, vpn::statsEvent::kUptimeSec);
    // One spoiled number drops the whole event, so listeners never see a mix of fresh and made-up
    // values. Missing numbers are no obstacle: an empty map decodes to four zeros.
    if (!upload || !download || !latency || !uptime)
        return std::nullopt;
    return VpnTunnelStats{*upload, *download, *latency, std::chrono::seconds(*uptime)};
}

// The package name is the one required key. A missing or mistyped label or icon costs only that
// detail, not the record.
std::optional<VpnInstalledApp> VpnMethodChannel::decodeInstalledApp(const QVariant& record) {
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = record.toMap();
    const QVariant packageName = map.value(vpn::installedApp::kPackageName);
    if (packageName.typeId() != QMetaType::QString)
        return std::nullopt;
    // The package name is given twice: the second copy stands in as the label until a usable one
    // is found below.
    VpnInstalledApp app{packageName.toString(), packageName.toString(), std::nullopt};
    const QVariant label = map.value(vpn::installedApp::kLabel);
    // Trimming serves the test alone. A label of blanks is refused, but an accepted one keeps its
    // surrounding spaces.
    if (label.typeId() == QMetaType::QString && !label.toString().trimmed().isEmpty())
        app.label = label.toString();
    const QVariant icon = map.value(vpn::installedApp::kIcon);
    // With its default options fromBase64 skips characters outside the alphabet, so damaged icon
    // text yields some bytes instead of an error.
    if (icon.typeId() == QMetaType::QString && !icon.toString().isEmpty())
        app.icon = QByteArray::fromBase64(icon.toString().toLatin1());
    return app;
}

// The strings and arguments are taken by value because the coroutine frame has to own them while
// the call is out. A method the host does not implement and a host error become different
// exceptions, so callers can tell a missing VPN side from a failed operation.
QCoro::Task<QVariant> VpnMethodChannel::invoke(QString method, QVariant arguments) {
    const channel::MethodResponse response = co_await methods_.call(method, arguments);
    if (std::holds_alternative<channel::MethodNotImplemented>(response))
        throw VpnUnavailableException();
    if (const auto* error = std::get_if<channel::MethodError>(&response))
        throw VpnPlatformError(error->code, error->message);
    // The two checks above leave success as the remaining alternative; std::get would throw for
    // another one.
    co_return std::get<channel::MethodSuccess>(response).value;
}

// Strict about the type: a null reply, the number 1 or the text "true" all read as false.
// Exceptions from invoke pass through to the caller.
QCoro::Task<bool> VpnMethodChannel::invokeFlag(QString method) {
    const QVariant reply = co_await invoke(std::move(method));
    co_return reply.typeId() == QMetaType::Bool&& reply.toBool();
}

QCoro::Task<bool> VpnMethodChannel::prepare() {
    return invokeFlag(vpn::method::kPrepare);
}
QCoro::Task<bool> VpnMethodChannel::isRunning() {
    return invokeFlag(vpn::method::kIsRunning);
}
QCoro::Task<bool> VpnMethodChannel::isIgnoringBatteryOptimizations() {
    return invokeFlag(vpn::method::kIsIgnoringBatteryOptimizations);
}

// The reply's value is dropped. Completion means the host accepted the call, and the tunnel's
// progress arrives separately as status events.
QCoro::Task<> VpnMethodChannel::connect(QString config, QString serverName) {
    const QVariantMap arguments = connectArguments(config, serverName);
    co_await invoke(vpn::method::kConnect, arguments);
}

QCoro::Task<> VpnMethodChannel::switchServer(QString config, QString serverName) {
    const QVariantMap arguments = connectArguments(config, serverName);
    co_await invoke(vpn::method::kSwitchServer, arguments);
}

QCoro::Task<> VpnMethodChannel::disconnect() {
    co_await invoke(vpn::method::kDisconnect);
}

// Arguments are built before the co_await: GCC 12 cannot compile a braced list inside that expression.
QCoro::Task<> VpnMethodChannel::setKillSwitch(bool enabled) {
    QVariantMap arguments;
    arguments.insert(vpn::argument::kEnabled, enabled);
    co_await invoke(vpn::method::kSetKillSwitch, arguments);
}

QCoro::Task<> VpnMethodChannel::setSplitTunneling(QStringList apps) {
    QVariantMap arguments;
    // The strings are repacked as a list of QVariant, the generic list form of the channel's
    // values. An empty selection is still sent, as an empty list.
    arguments.insert(vpn::argument::kApps, QVariantList(apps.begin(), apps.end()));
    co_await invoke(vpn::method::kSetSplitTunneling, arguments);
}

QCoro::Task<> VpnMethodChannel::setAutoConnect(bool boot, bool networkChange) {
    QVariantMap arguments;
    arguments.insert(vpn::argument::kBoot, boot);
    arguments.insert(vpn::argument::kNetworkChange, networkChange);
    co_await invoke(vpn::method::kSetAutoConnect, arguments);
}

QCoro::Task<QList<VpnInstalledApp>> VpnMethodChannel::getInstalledApps() {
    const QVariant reply = co_await invoke(vpn::method::kGetInstalledApps);
    QList<VpnInstalledApp> apps;
    // A reply that is not a list converts to an empty one, and a record that does not decode is
    // skipped, so one bad app does not hide the others.
    for (const QVariant& record : reply.toList()) {
        if (const auto app = decodeInstalledApp(record))
            apps << *app;
    }
    co_return apps;
}

QCoro::Task<> VpnMethodChannel::openVpnSettings() {
    co_await invoke(vpn::method::kOpenVpnSettings);
}

QCoro::Task<> VpnMethodChannel::requestDisableBatteryOptimization() {
    co_await invoke(vpn::method::kRequestDisableBatteryOptimization);
}

QCoro::Task<std::optional<QString>> VpnMethodChannel::getDeviceId() {
    const QVariant reply = co_await invoke(vpn::method::kGetDeviceId);
    // Empty text counts as no id, so a caller that gets a value can rely on it being non-empty.
    if (reply.typeId() != QMetaType::QString || reply.toString().isEmpty())
        co_return std::nullopt;
    co_return reply.toString();
}

} // namespace kestrow
