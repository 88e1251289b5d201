// The App's own desktop notifications, through org.freedesktop.Notifications on the session bus. A caller
// names each notification with a fixed number of its own, so that showing it again replaces the one on
// screen and withdrawing it removes it; the service's own ids stay in here. A tap (the service's "default"
// action) is reported with the payload the notification was shown with, only for notifications this
// object showed, from the service instance that showed them.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace kestrow {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // A fixed id made from a name, the same in every run.
    static quint32 idFor(QStringView name);

    // Shows the notification, in place of the one shown with the same id if it is still there. Failures
    // are only logged: a desktop without a notification service shows nothing.
    void show(quint32 id, const QString& title, const QString& body, const QString& payload);
    // Withdraws the notification shown with this id, if any.
    void cancel(quint32 id);

signals:
    // The user tapped a notification this object showed.
    void tapped(const QString& payload);

private slots:
    void onActionInvoked(uint serverId, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message);
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    struct Request {
        QString title;
        QString body;
        QString payload;
    };
    struct Entry {
        // The service's id and the unique bus name of the instance that gave it; none while the first
        // Notify for this id is still unanswered.
        std::optional<uint> serverId;
        QString owner;
        QString payload;
        bool inFlight = false;
        // What was asked while a Notify was unanswered: shown (or, when empty, withdrawn) once it answers.
        std::optional<std::optional<Request>> next;
    };

    void notify(quint32 id, const Request& request);
    void close(quint32 id);
    void forgetServerId(uint serverId, const QString& owner);

    QDBusConnection connection_;
    QDBusServiceWatcher* ownerWatcher_;
    QHash<quint32, Entry> entries_;
};

} // namespace kestrow
