/*
 * Answers notification calls arriving over D-Bus and lets a test play the user through tap and
 * dismiss. Notify fills a map of open notifications that the other calls look ids up in, and an
 * entry leaves it through close, which tells the bus first and local listeners second. Local Qt
 * signals run their slots in the middle of these methods, so state is updated before they are
 * emitted.
 */
#include "NotificationServer.h"

#include <QDBusMessage>
#include <stdexcept>

namespace kestrow::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The keys among an action list's key–label pairs.
QStringList actionKeys(const QStringList& actions) {
    QStringList keys;
    // Keys sit at even places: {"default", "Open", "mute", "Mute"} gives "default" and "mute".
    for (qsizetype i = 0; i < actions.size(); i += 2)
        keys << actions.at(i);
    return keys;
}

} // namespace

NotificationServer::NotificationServer(const QString& connectionName)
    : connectionName_(connectionName)
    , bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
    if (!bus_.isConnected()) {
        // The destructor does not run when a constructor throws, so the named connection is
        // dropped here. Otherwise a later connectToBus with the same name would get this one back.
        QDBusConnection::disconnectFromBus(connectionName_);
        throw std::runtime_error("no session bus: " + bus_.lastError().message().toStdString());
    }
    // Not queued behind another owner: a second server fails here rather than wait silently.
    const bool registered =
        bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus_.registerService(kService);
    if (!registered) {
        QDBusConnection::disconnectFromBus(connectionName_);
        throw std::runtime_error("cannot own " + kService.toStdString() + " on the session bus");
    }
}

NotificationServer::~NotificationServer() {
    // bus_ still refers to the connection until the members are destroyed, so the name is given up
    // explicitly first.
    bus_.unregisterService(kService);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool NotificationServer::tap(uint id, const QString& action) {
    const auto it = open_.constFind(id);
    if (it == open_.cend() || !actionKeys(it->actions).contains(action))
        return false;
    // Read before announcing, because slots of actionInvoked run inside announceAction and could
    // change open_, leaving the iterator stale. A missing hint counts as false.
    const bool resident = it->hints.value(QStringLiteral("resident")).toBool();
    announceAction(id, action);
    if (!resident)
        close(id, CloseReason::Dismissed);
    return true;
}

bool NotificationServer::dismiss(uint id) {
    if (!open_.contains(id))
        return false;
    close(id, CloseReason::Dismissed);
    return true;
}

void NotificationServer::announceAction(uint id, const QString& action) {
    emitSignal(QStringLiteral("ActionInvoked"), {id, action});
    emit actionInvoked(id, action);
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                const QString& summary, const QString& body, const QStringList& actions,
                                const QVariantMap& hints, int expireTimeout) {
    replaced_.append(replacesId);
    // Numbering starts at 1, so a replacesId of 0 finds nothing and takes a new id. With 1 open,
    // replacing 1 keeps 1; once it is closed, the same call gets 2.
    const uint id = open_.contains(replacesId) ? replacesId : ++lastId_;
    const Shown shown{appName, appIcon, summary, body, actions, hints, expireTimeout};
    open_.insert(id, shown);
    emit notified(id, replacesId, shown);
    return id;
}

void NotificationServer::CloseNotification(uint id) {
    closeCalls_.append(id);
    const bool wasOpen = open_.contains(id);
    // Emitted before close, so a listener sees the request ahead of the closing it causes.
    emit closeAsked(id, wasOpen);
    if (wasOpen)
        close(id, CloseReason::Closed);
    else
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no notification %1 is open").arg(id));
}

QStringList NotificationServer::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")};
}

// Qt D-Bus replies with the return value first and the reference parameters after it: name,
// vendor, version, spec version.
QString NotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Kestrow tests");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("kestrow-notification-server");
}

// Callers check that the id is open; this would announce the closing of an unknown id too.
void NotificationServer::close(uint id, CloseReason reason) {
    open_.remove(id);
    emitSignal(QStringLiteral("NotificationClosed"), {id, uint(reason)});
    emit closed(id, reason);
}

// The object is registered with its slots only, so its Qt signals do not reach the bus and each
// bus signal is built by hand. The service name doubles as the interface name.
void NotificationServer::emitSignal(const QString& member, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, member);
    signal.setArguments(arguments);
    if (!bus_.send(signal))
        qWarning("notification server: %s not sent", qPrintable(member));
}

} // namespace kestrow::testing
