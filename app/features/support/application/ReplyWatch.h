// Brings the user back when the support team answers while the chat is not on screen: Linux has no
// remote push service, so while the client runs it looks at the conversation itself — once a minute, only
// for a user who wrote to the team in the last week, never while the chat is shown or notifications are
// switched off — and shows a desktop notification for a new reply, whose tap opens the chat.
#pragma once

#include "core/utils/TimerFactory.h"

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

struct ChatThread;
class SupportActivity;
class SupportChatService;

class ReplyWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval = std::chrono::minutes(1);
    static constexpr std::chrono::milliseconds kRecentWriting = std::chrono::hours(24 * 7);
    // Long replies are cut for the notification; the chat shows them whole.
    static constexpr qsizetype kBodyLimit = 200;

    struct Services {
        std::shared_ptr<SupportChatService> chat;
        std::shared_ptr<SupportActivity> activity;
        // Shows the desktop notification; a tap hands its payload to the push side.
        std::function<void(const QString& title, const QString& body, const QString& payload)> notify;
        // The user's "Push Notifications" switch.
        std::function<bool()> notificationsOn;
        std::function<QCoro::Task<bool>()> signedIn;
        std::function<qint64()> nowMs = &QDateTime::currentMSecsSinceEpoch;
    };

    explicit ReplyWatch(Services services, TimerFactory timers = realTimers(), QObject* parent = nullptr);
    ~ReplyWatch() override;

    // Looks every minute from now on.
    void start();
    // One look, if one is due for this user and none is running.
    QCoro::Task<> check();

private:
    bool wanted() const;
    void announce(const ChatThread& thread);

    Services services_;
    TimerFactory timers_;
    std::unique_ptr<QObject> timer_;
    bool checking_ = false;
};

} // namespace kestrow
