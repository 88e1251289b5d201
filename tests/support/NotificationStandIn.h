// The tests' notification server (kestrow-notification-server) for a session bus a test cannot reach
// itself, such as the real client's inside its network namespace. It is installed as the bus's
// org.freedesktop.Notifications service, so the bus starts it when an application first shows a
// notification, as desktops do with their notification daemons; the test reads what it was shown from the
// server's log and taps through its control FIFO, both in a folder of the test's own.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow::testing {

class NotificationStandIn {
public:
    struct Notification {
        uint id = 0;
        QString app;
        QString summary;
        QString body;
        QStringList actions;
        nlohmann::ordered_json hints;
    };

    // Installs the server for the buses whose data home (XDG_DATA_HOME) is `dataHome`; `folder` holds its
    // log and control FIFO. A bus already running finds it when the name is first asked for.
    NotificationStandIn(const QString& folder, const QString& dataHome);

    // The server program, beside the test.
    static QString program();

    // Every line of the log in order, across restarts of the server; empty before it first started.
    QList<nlohmann::ordered_json> events() const;
    // On screen now, in the order they were first shown, as the server that last started holds them.
    QList<Notification> shown() const;
    // The newest notification on screen with this summary, once there is one; nothing when the limit
    // passes first.
    std::optional<Notification> waitFor(const QString& summary, std::chrono::milliseconds limit) const;
    // The user taps the notification: whether it reached one on screen, once the server has carried it
    // out; nothing when the server is not running or does not answer within the limit.
    std::optional<bool> tap(uint id, std::chrono::milliseconds limit,
                            const QString& action = QStringLiteral("default")) const;
    // The user dismisses it; as for tap.
    std::optional<bool> dismiss(uint id, std::chrono::milliseconds limit) const;

    QString logPath() const;
    QString controlPath() const;

private:
    std::optional<bool> act(const QByteArray& command, const char* event, uint id,
                            std::chrono::milliseconds limit) const;

    QString folder_;
};

} // namespace kestrow::testing
