#include "core/notifications/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtDebug>

namespace kestrow {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
    , ownerWatcher_(
          new QDBusServiceWatcher(kService, connection_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    // Both signals go to every client of the bus. Naming the service makes QtDBus take them only from the
    // name's current owner; the slots then want an id that very instance gave this object, which keeps
    // other applications' notifications and a former owner's numbering out.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopNotifications::onServiceOwnerChanged);
}

DesktopNotifications::~DesktopNotifications() {
    connection_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    connection_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                           SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

quint32 DesktopNotifications::idFor(QStringView name) {
    // FNV-1a over the UTF-8 bytes, kept positive for services that store ids as signed numbers.
    quint32 hash = 2166136261u;
    for (const char byte : name.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

void DesktopNotifications::show(quint32 id, const QString& title, const QString& body,
                                const QString& payload) {
    Entry& entry = entries_[id];
    const Request request{title, body, payload};
    // Until the service has answered, the id to replace is unknown: a second Notify now would put a second
    // notification on screen.
    if (entry.inFlight)
        entry.next = std::optional<Request>(request);
    else
        notify(id, request);
}

void DesktopNotifications::cancel(quint32 id) {
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    if (it->inFlight)
        it->next = std::optional<Request>();
    else
        close(id);
}

void DesktopNotifications::notify(quint32 id, const Request& request) {
    Entry& entry = entries_[id];
    entry.inFlight = true;
    entry.payload = request.payload;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kestrow-vpn")}};
    call << QStringLiteral("Kestrow VPN") << entry.serverId.value_or(0u) << QStringLiteral("kestrow-vpn")
         << request.title << request.body << QStringList{kDefaultAction, QStringLiteral("Open")} << hints
         << qint32(-1);

    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        const auto it = entries_.find(id);
        if (it == entries_.end())
            return;
        it->inFlight = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qWarning("kestrow: notification not shown: %s", qPrintable(reply.error().name()));
        } else {
            it->serverId = reply.value();
            it->owner = watcher->reply().service();
        }
        if (const std::optional<std::optional<Request>> next = std::exchange(it->next, std::nullopt)) {
            if (*next)
                notify(id, **next);
            else
                close(id);
        } else if (!it->serverId) {
            entries_.erase(it);
        }
    });
}

void DesktopNotifications::close(quint32 id) {
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    if (it->serverId) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << *it->serverId;
        auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher] {
            watcher->deleteLater();
            if (watcher->isError())
                qWarning("kestrow: notification not withdrawn: %s", qPrintable(watcher->error().name()));
        });
    }
    entries_.erase(it);
}

void DesktopNotifications::onActionInvoked(uint serverId, const QString& actionKey,
                                           const QDBusMessage& message) {
    if (actionKey != kDefaultAction)
        return;
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.serverId == serverId && entry.owner == message.service()) {
            emit tapped(entry.payload);
            return;
        }
    }
}

void DesktopNotifications::onNotificationClosed(uint serverId, uint /*reason*/, const QDBusMessage& message) {
    forgetServerId(serverId, message.service());
}

void DesktopNotifications::onServiceOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/,
                                                 const QString& newOwner) {
    // A new service numbers its notifications afresh: an id from the former one could name another
    // application's notification, and must not be replaced or closed.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->serverId && it->owner != newOwner && !it->inFlight) {
            it = entries_.erase(it);
        } else {
            if (it->owner != newOwner)
                it->serverId.reset();
            ++it;
        }
    }
}

void DesktopNotifications::forgetServerId(uint serverId, const QString& owner) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->serverId != serverId || it->owner != owner)
            continue;
        // A Notify under way replacing it then shows a new one instead.
        if (it->inFlight)
            it->serverId.reset();
        else
            entries_.erase(it);
        return;
    }
}

} // namespace kestrow
