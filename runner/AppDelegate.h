// The application delegate: the process-wide half of the push bridge. It exists before the main window,
// so taps on notifications that happen before the window wakes are kept, and once the window wakes it
// serves the channel "com.harbex/push" on the GUI thread.
//
// Notification data handed to App is a map of text to text. Values are described deterministically:
// a text stays as it is; every other value is written as compact JSON — null, true/false, integers in
// decimal, floating-point numbers in their shortest exact form with ".0" added when integral (so 443 and
// 443.0 stay apart; not-a-number and infinities become null), texts quoted with JSON escapes, lists as
// [a,b], maps as {"key":value} with keys in ascending order. Other kinds of value become their text form as
// a quoted string when Qt has one, else null.
#pragma once

#include "channel/MethodChannel.h"
#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow::channel {
class BinaryMessenger;
}

namespace kestrow::runner {

inline const QString kPushChannel = QStringLiteral("com.harbex/push");

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Receives each system-log line; the default writes it to syslog.
    using LogSink = std::function<void(const QString& line)>;

    explicit AppDelegate(NotificationCenter& notifications, LogSink log = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Called once the main window has woken, with the messenger of the window's engine.
    void setupPush(channel::BinaryMessenger& messenger);
    void handlePush(const channel::MethodCall& call, const channel::MethodResult& result);

    static bool isRemote(const UserInfo& userInfo);
    static QVariantMap dataMap(const UserInfo& userInfo);
    // The textual form of one notification value, as described at the top of this file.
    static QString describe(const QVariant& value);

public slots:
    // A notification is about to be shown while the application runs.
    void willPresent(const kestrow::runner::Notification& notification);
    // The user opened a notification.
    void didReceive(const kestrow::runner::UserInfo& userInfo);

    // Remote registration outcomes. Linux has no remote push service, so nothing calls these there; they
    // keep the wire behaviour ("onToken") in one place for platforms that have one.
    void deviceTokenReceived(const QByteArray& token);
    void remoteRegistrationFailed(const QString& description);

private:
    void writeLog(const QString& line) const;

    NotificationCenter& notifications_;
    LogSink log_;
    std::unique_ptr<channel::MethodChannel> pushChannel_;
    std::optional<QString> apnsTokenHex_;
    std::optional<QVariantMap> pendingTap_;
};

} // namespace kestrow::runner
