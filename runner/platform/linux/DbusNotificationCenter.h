// Notifications on Linux through org.freedesktop.Notifications on the session bus: each one is shown
// with a "default" action, whose invocation is the user's tap. The bus carries no application data, so the
// user information of every notification shown stays here, under the id the service gave it, until the
// service reports it closed.
#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>

class QDBusMessage;
class QDBusServiceWatcher;

namespace kestrow::runner {

class DbusNotificationCenter : public NotificationCenter {
    Q_OBJECT
public:
    explicit DbusNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    ~DbusNotificationCenter() override;

    void show(const Notification& notification) override;
    void checkReachable(std::function<void(bool reachable)> done) override;

    // Notifications shown and not yet closed.
    qsizetype keptCount() const { return kept_.size(); }

private slots:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    struct Kept {
        QString owner; // unique bus name of the service instance that gave the id
        UserInfo userInfo;
    };

    QDBusConnection connection_;
    QDBusServiceWatcher* ownerWatcher_;
    QHash<uint, Kept> kept_;
};

} // namespace kestrow::runner
