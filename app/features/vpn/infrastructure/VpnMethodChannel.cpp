#include "VpnMethodChannel.h"

#include <cmath>

namespace kestrow {

namespace {

bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
           value.typeId() == QMetaType::Double;
}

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
    if (isNull(value))
        return std::optional<QString>();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

VpnTunnelStatus statusFromText(const std::optional<QString>& text) {
    if (!text)
        return VpnTunnelStatus::Idle;
    if (*text == QLatin1String("preparing"))
        return VpnTunnelStatus::Preparing;
    if (*text == QLatin1String("connecting"))
        return VpnTunnelStatus::Connecting;
    if (*text == QLatin1String("connected"))
        return VpnTunnelStatus::Connected;
    if (*text == QLatin1String("disconnecting"))
        return VpnTunnelStatus::Disconnecting;
    if (*text == QLatin1String("failed"))
        return VpnTunnelStatus::Failed;
    return VpnTunnelStatus::Idle;
}

QVariantMap connectArguments(const QString& config, const QString& serverName) {
    return {{QStringLiteral("config"), config}, {QStringLiteral("serverName"), serverName}};
}

} // namespace

VpnMethodChannel::VpnMethodChannel(channel::BinaryMessenger& messenger, QObject* parent)
    : VpnPlatformInterface(parent)
    , methods_(messenger, QStringLiteral("com.harbex/vpn"))
    , status_(messenger, QStringLiteral("com.harbex/vpn/events"))
    , stats_(messenger, QStringLiteral("com.harbex/vpn/stats")) {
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
    QObject::connect(&status_, &channel::EventChannel::errorReceived, this, &VpnMethodChannel::heal);
    QObject::connect(&status_, &channel::EventChannel::streamEnded, this, &VpnMethodChannel::heal);
    QObject::connect(&stats_, &channel::EventChannel::eventReceived, this, [this](const QVariant& event) {
        if (const auto decoded = decodeStats(event))
            emit statsEvent(*decoded);
    });
    listenToStatus();
    stats_.listen();
}

void VpnMethodChannel::listenToStatus() {
    status_.listen();
}

void VpnMethodChannel::heal() {
    status_.cancel();
    healTimer_.start();
}

std::optional<VpnStatusEvent> VpnMethodChannel::decodeStatus(const QVariant& event) {
    if (event.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const auto status = optionalText(map, QStringLiteral("status"));
    const auto error = optionalText(map, QStringLiteral("error"));
    if (!status || !error)
        return std::nullopt;
    return VpnStatusEvent{statusFromText(*status), *error};
}

std::optional<VpnTunnelStats> VpnMethodChannel::decodeStats(const QVariant& event) {
    if (event.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const auto upload = wholeNumber(map, QStringLiteral("upload"));
    const auto download = wholeNumber(map, QStringLiteral("download"));
    const auto latency = wholeNumber(map, QStringLiteral("latency"));
    const auto uptime = wholeNumber(map, QStringLiteral("uptimeSec"));
    if (!upload || !download || !latency || !uptime)
        return std::nullopt;
    return VpnTunnelStats{*upload, *download, *latency, std::chrono::seconds(*uptime)};
}

std::optional<VpnInstalledApp> VpnMethodChannel::decodeInstalledApp(const QVariant& record) {
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = record.toMap();
    const QVariant packageName = map.value(QStringLiteral("packageName"));
    if (packageName.typeId() != QMetaType::QString)
        return std::nullopt;
    VpnInstalledApp app{packageName.toString(), packageName.toString(), std::nullopt};
    const QVariant label = map.value(QStringLiteral("label"));
    if (label.typeId() == QMetaType::QString && !label.toString().trimmed().isEmpty())
        app.label = label.toString();
    const QVariant icon = map.value(QStringLiteral("icon"));
    if (icon.typeId() == QMetaType::QString && !icon.toString().isEmpty())
        app.icon = QByteArray::fromBase64(icon.toString().toLatin1());
    return app;
}

QCoro::Task<QVariant> VpnMethodChannel::invoke(QString method, QVariant arguments) {
    const channel::MethodResponse response = co_await methods_.call(method, arguments);
    if (std::holds_alternative<channel::MethodNotImplemented>(response))
        throw VpnUnavailableException();
    if (const auto* error = std::get_if<channel::MethodError>(&response))
        throw VpnPlatformError(error->code, error->message);
    co_return std::get<channel::MethodSuccess>(response).value;
}

QCoro::Task<bool> VpnMethodChannel::invokeFlag(QString method) {
    const QVariant reply = co_await invoke(std::move(method));
    co_return reply.typeId() == QMetaType::Bool&& reply.toBool();
}

QCoro::Task<bool> VpnMethodChannel::prepare() {
    return invokeFlag(QStringLiteral("prepare"));
}
QCoro::Task<bool> VpnMethodChannel::isRunning() {
    return invokeFlag(QStringLiteral("isRunning"));
}
QCoro::Task<bool> VpnMethodChannel::isIgnoringBatteryOptimizations() {
    return invokeFlag(QStringLiteral("isIgnoringBatteryOptimizations"));
}

QCoro::Task<> VpnMethodChannel::connect(QString config, QString serverName) {
    const QVariantMap arguments = connectArguments(config, serverName);
    co_await invoke(QStringLiteral("connect"), arguments);
}

QCoro::Task<> VpnMethodChannel::switchServer(QString config, QString serverName) {
    const QVariantMap arguments = connectArguments(config, serverName);
    co_await invoke(QStringLiteral("switchServer"), arguments);
}

QCoro::Task<> VpnMethodChannel::disconnect() {
    co_await invoke(QStringLiteral("disconnect"));
}

// Arguments are built before the co_await: GCC 12 cannot compile a braced list inside that expression.
QCoro::Task<> VpnMethodChannel::setKillSwitch(bool enabled) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enabled"), enabled);
    co_await invoke(QStringLiteral("setKillSwitch"), arguments);
}

QCoro::Task<> VpnMethodChannel::setSplitTunneling(QStringList apps) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("apps"), QVariantList(apps.begin(), apps.end()));
    co_await invoke(QStringLiteral("setSplitTunneling"), arguments);
}

QCoro::Task<> VpnMethodChannel::setAutoConnect(bool boot, bool networkChange) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("boot"), boot);
    arguments.insert(QStringLiteral("networkChange"), networkChange);
    co_await invoke(QStringLiteral("setAutoConnect"), arguments);
}

QCoro::Task<QList<VpnInstalledApp>> VpnMethodChannel::getInstalledApps() {
    const QVariant reply = co_await invoke(QStringLiteral("getInstalledApps"));
    QList<VpnInstalledApp> apps;
    for (const QVariant& record : reply.toList()) {
        if (const auto app = decodeInstalledApp(record))
            apps << *app;
    }
    co_return apps;
}

QCoro::Task<> VpnMethodChannel::openVpnSettings() {
    co_await invoke(QStringLiteral("openVpnSettings"));
}

QCoro::Task<> VpnMethodChannel::requestDisableBatteryOptimization() {
    co_await invoke(QStringLiteral("requestDisableBatteryOptimization"));
}

} // namespace kestrow
