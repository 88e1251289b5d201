// The application's side of the host's push bridge ("com.harbex/push") and of its own desktop
// notifications: the launch notification and later taps open the support chat, a pushed chat message tells
// an open chat to fetch again, and a new push token makes the device register again. Linux has no remote
// push service, so there the token stays absent; the chat's replies come as the application's own
// notifications instead, whose taps arrive here too.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

namespace channel {
class BinaryMessenger;
class MethodChannel;
} // namespace channel

class DesktopNotifications;

class PushNotifications : public QObject {
    Q_OBJECT
    /// Goes up by one whenever the support conversation has news.
    Q_PROPERTY(int chatRefresh READ chatRefresh NOTIFY chatRefreshChanged)

public:
    static inline const QString kChannel = QStringLiteral("com.harbex/push");
    static inline const QString kChatPath = QStringLiteral("/support");
    static inline const QString kVerificationPayload = QStringLiteral("verify_email");
    static constexpr int kLaunchRetries = 20;
    static constexpr std::chrono::milliseconds kRetryDelay{300};
    static constexpr int kTokenAttempts = 6;
    static constexpr std::chrono::milliseconds kTokenDelay{400};

    struct Services {
        std::shared_ptr<DesktopNotifications> local;
        // Pushes the location; false when the application cannot navigate yet (its first screen is not
        // up), which the launch notification waits out.
        std::function<bool(const QString& location)> openPage;
        // Registers this device with the backend again, so that it learns a new token.
        std::function<QCoro::Task<>()> registerDevice;
        std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;
    };

    PushNotifications(channel::BinaryMessenger& messenger, Services services, QObject* parent = nullptr);
    ~PushNotifications() override;

    // Listens to the host and to the application's notification taps, then opens the chat if a chat
    // notification launched the application. Never fails.
    QCoro::Task<> init();

    // Whether notifications may be shown; the host registers for remote ones where there are any.
    QCoro::Task<bool> requestApplePermissionAndRegister();
    // The push token, asking the host a few times while it has none; absent where there is no push.
    QCoro::Task<std::optional<QString>> getApnsToken();

    void showVerificationReminder(const QString& body, const QString& title);
    void cancelVerificationReminder();

    int chatRefresh() const { return chatRefresh_; }

    // A tap on one of the application's own notifications: "chat" or "chat:<conversation>" opens the chat.
    void handleLocalTap(const QString& payload);

signals:
    void chatRefreshChanged(int count);

private:
    // False for a method this side does not serve.
    bool handleHostCall(const QString& method, const QVariant& arguments);
    void handleTap(const QVariantMap& payload, int retries);
    QCoro::Task<> openChat(std::optional<QString> conversationId, int retries);
    void tokenArrived(const QVariant& token);
    void bumpChatRefresh();

    std::unique_ptr<channel::MethodChannel> channel_;
    Services services_;
    std::optional<QString> token_;
    int chatRefresh_ = 0;
    bool initialised_ = false;
};

} // namespace kestrow
