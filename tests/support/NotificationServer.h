// A desktop notification server of the tests' own: org.freedesktop.Notifications on a session bus
// connection of its own, behaving as desktop ones do where applications depend on it. It numbers
// notifications afresh from 1, replaces the one named by replaces_id while that one is still open (a new
// id otherwise), answers CloseNotification for an open notification with NotificationClosed and for any
// other id with an error, and keeps notifications until they are closed, as servers with a message list
// do. A tap sends ActionInvoked for an action the notification offers and then, unless the notification
// asked to stay ("resident"), closes it as dismissed by the user; a tap on anything not on screen does
// nothing.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kestrow::testing {

class NotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        // Pairs of an action's key and its label.
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
    };

    // Why NotificationClosed was sent, as the protocol numbers it.
    enum class CloseReason : uint { Expired = 1, Dismissed = 2, Closed = 3 };

    // Takes the name on the session bus through a connection named `connectionName`; throws when another
    // server holds it or there is no session bus.
    explicit NotificationServer(const QString& connectionName = QStringLiteral("notification-server"));
    ~NotificationServer() override;

    // The bus is still there.
    bool connected() const { return bus_.isConnected(); }
    // On screen, by id.
    const QMap<uint, Shown>& open() const { return open_; }
    // The replaces_id of every Notify, in order.
    const QList<uint>& replaced() const { return replaced_; }
    // The id of every CloseNotification, in order.
    const QList<uint>& closeCalls() const { return closeCalls_; }

    // The user taps the notification (or one of its buttons); false, and nothing sent, when it is not on
    // screen or offers no such action.
    bool tap(uint id, const QString& action = QStringLiteral("default"));
    // The user dismisses it; false when it is not on screen.
    bool dismiss(uint id);
    // ActionInvoked for the id, whatever is on screen, and the notification stays: as a server sends it for
    // a resident notification, or for a number it gave another application.
    void announceAction(uint id, const QString& action = QStringLiteral("default"));

signals:
    // What the server answered and sent, for whoever records it.
    void notified(uint id, uint replacesId, const kestrow::testing::NotificationServer::Shown& shown);
    void closeAsked(uint id, bool wasOpen);
    void closed(uint id, kestrow::testing::NotificationServer::CloseReason reason);
    void actionInvoked(uint id, const QString& action);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void close(uint id, CloseReason reason);
    void emitSignal(const QString& member, const QVariantList& arguments);

    QString connectionName_;
    QDBusConnection bus_;
    QMap<uint, Shown> open_;
    QList<uint> replaced_;
    QList<uint> closeCalls_;
    uint lastId_ = 0;
};

} // namespace kestrow::testing
