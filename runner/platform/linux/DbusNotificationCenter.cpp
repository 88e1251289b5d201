#include "DbusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtDebug>

namespace kestrow::runner {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DbusNotificationCenter::DbusNotificationCenter(QDBusConnection connection, QObject* parent)
    : NotificationCenter(parent)
    , connection_(std::move(connection))
    , ownerWatcher_(
          new QDBusServiceWatcher(kService, connection_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    qRegisterMetaType<UserInfo>();
    // ActionInvoked and NotificationClosed are broadcast to every client of the bus. Naming the service
    // here makes QtDBus accept them only from whoever owns the name right now; the slots further require an
    // id this object was given, by that very service instance, which keeps other applications'
    // notifications and a former owner's numbering out.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DbusNotificationCenter::onServiceOwnerChanged);
}

DbusNotificationCenter::~DbusNotificationCenter() {
    connection_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    connection_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                           SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

void DbusNotificationCenter::show(const Notification& notification) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kestrow-vpn")}};
    call << QStringLiteral("Kestrow VPN") << uint(0) << QStringLiteral("kestrow-vpn") << notification.title
         << notification.body << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << qint32(-1);

    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, userInfo = notification.userInfo] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    qWarning("kestrow-vpn: notification not shown: %s", qPrintable(reply.error().name()));
                    return;
                }
                kept_.insert(reply.value(), Kept{watcher->reply().service(), userInfo});
            });
}

void DbusNotificationCenter::checkReachable(std::function<void(bool reachable)> done) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(!watcher->isError());
    });
}

void DbusNotificationCenter::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message) {
    if (actionKey != kDefaultAction)
        return;
    const auto it = kept_.constFind(id);
    if (it == kept_.cend() || it->owner != message.service())
        return;
    // The entry stays: a notification the service keeps on screen may be opened again until it closes.
    emit activated(it->userInfo);
}

void DbusNotificationCenter::onNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& message) {
    const auto it = kept_.find(id);
    if (it != kept_.end() && it->owner == message.service())
        kept_.erase(it);
}

void DbusNotificationCenter::onServiceOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/,
                                                   const QString& newOwner) {
    // A new notification service numbers its notifications afresh; an id kept from the former one could
    // then name another application's notification.
    kept_.removeIf([&](const auto& entry) { return entry.value().owner != newOwner; });
}

} // namespace kestrow::runner
