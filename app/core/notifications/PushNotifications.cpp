/*
 * Links the host's push messages and the App's own notifications to the chat page. Host calls
 * enter through handleHostCall() and local taps through handleLocalTap(); taps of either kind end
 * in openChat(), which asks services_.openPage to navigate and then raises the refresh counter.
 * Host calls are heard only after init() has set the handler. Coroutines that use members after a
 * wait first check a QPointer, since the object may be destroyed meanwhile.
 */
#include "core/notifications/PushNotifications.h"

#include "channel/MethodChannel.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/notifications/DesktopNotifications.h"

#include <QPointer>
#include <QUrlQuery>
#include <qcorotimer.h>

namespace kestrow {

namespace {

const QString kChatType = QStringLiteral("chat");

// Null, another type and empty text all count as no value, so an empty token from the host never
// passes for a real one.
std::optional<QString> nonEmptyText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Showing and cancelling must use the same id, or the reminder could not be withdrawn.
quint32 verificationId() {
    return DesktopNotifications::idFor(PushNotifications::kVerificationPayload);
}

} // namespace

PushNotifications::PushNotifications(channel::BinaryMessenger& messenger, Services services, QObject* parent)
    : QObject(parent)
    , channel_(std::make_unique<channel::MethodChannel>(messenger, kChannel))
    , services_(std::move(services)) {
    // Filled in here so that the retry loops can call it unchecked; the other services may stay
    // empty and are tested at each use.
    if (!services_.pause)
        services_.pause = [](std::chrono::milliseconds delay) { return QCoro::sleepFor(delay); };
}

PushNotifications::~PushNotifications() = default;

QCoro::Task<> PushNotifications::init() {
    // A second call does nothing; otherwise tapped would be connected twice and one tap would open
    // the chat twice.
    if (std::exchange(initialised_, true))
        co_return;
    QPointer<PushNotifications> self(this);
    if (services_.local)
        connect(services_.local.get(), &DesktopNotifications::tapped, this,
                &PushNotifications::handleLocalTap);
    // Set before the first wait, so a token or tap that arrives while the launch notification is
    // being fetched is already handled.
    channel_->setMethodCallHandler(
        [this](const channel::MethodCall& call, const channel::MethodResult& result) {
            if (handleHostCall(call.method, call.arguments))
                result.success();
            else
                result.notImplemented();
        });
    const channel::MethodResponse launched =
        co_await channel_->call(QStringLiteral("getInitialNotification"));
    if (!self)
        co_return;
    // Only the tap that launched the App gets retries, as the page may not be ready to open this
    // early. An error or an answer that is not a map means there was no such tap.
    if (const auto* success = std::get_if<channel::MethodSuccess>(&launched);
        success && success->value.typeId() == QMetaType::QVariantMap)
        handleTap(success->value.toMap(), kLaunchRetries);
}

QCoro::Task<bool> PushNotifications::requestApplePermissionAndRegister() {
    const channel::MethodResponse answer =
        co_await channel_->call(QStringLiteral("requestPermissionAndRegister"));
    const auto* success = std::get_if<channel::MethodSuccess>(&answer);
    // An error, a missing implementation or an answer that is not a bool all read as refused.
    co_return success && success->value.typeId() == QMetaType::Bool && success->value.toBool();
}

QCoro::Task<std::optional<QString>> PushNotifications::getApnsToken() {
    QPointer<PushNotifications> self(this);
    // token_ is looked at again in every round because onToken may have delivered it during a
    // pause. There is no pause after the last attempt: three attempts would mean three questions
    // and two pauses.
    for (int attempt = 1; attempt <= kTokenAttempts; ++attempt) {
        // A copy: GCC 12 moves from a member named in co_return.
        if (token_ && !token_->isEmpty())
            co_return std::optional<QString>(token_);
        const channel::MethodResponse answer = co_await channel_->call(QStringLiteral("getApnsToken"));
        if (!self)
            co_return std::nullopt;
        if (const auto* success = std::get_if<channel::MethodSuccess>(&answer)) {
            if (const std::optional<QString> token = nonEmptyText(success->value)) {
                // Kept for later calls; an onToken with the same text then counts as unchanged and
                // registers nothing.
                token_ = token;
                co_return token;
            }
        }
        if (attempt < kTokenAttempts) {
            co_await services_.pause(kTokenDelay);
            if (!self)
                co_return std::nullopt;
        }
    }
    co_return std::optional<QString>(token_);
}

void PushNotifications::showVerificationReminder(const QString& body, const QString& title) {
    if (services_.local)
        services_.local->show(verificationId(), title, body, kVerificationPayload);
}

void PushNotifications::cancelVerificationReminder() {
    if (services_.local)
        services_.local->cancel(verificationId());
}

void PushNotifications::handleLocalTap(const QString& payload) {
    if (!payload.startsWith(kChatType))
        return;
    // "chat:42" opens conversation 42, while plain "chat" has no colon and opens the chat page
    // without one.
    const qsizetype colon = payload.lastIndexOf(QLatin1Char(':'));
    launch(openChat(colon < 0 ? std::nullopt : std::optional<QString>(payload.mid(colon + 1)), 0));
}

// The result says whether the method is known, not whether its payload was of use: an onMessage of
// another type is ignored yet still answered with success.
bool PushNotifications::handleHostCall(const QString& method, const QVariant& arguments) {
    if (method == QLatin1String("onToken")) {
        tokenArrived(arguments);
    } else if (method == QLatin1String("onMessage")) {
        if (arguments.toMap().value(QStringLiteral("type")).toString() == kChatType)
            bumpChatRefresh();
    } else if (method == QLatin1String("onNotificationTap")) {
        handleTap(arguments.toMap(), 0);
    } else {
        return false;
    }
    return true;
}

void PushNotifications::handleTap(const QVariantMap& payload, int retries) {
    if (payload.value(QStringLiteral("type")).toString() != kChatType)
        return;
    // toString() also accepts a numeric id, so 42 becomes "42"; an absent or null id opens the
    // chat page alone.
    const QVariant conversation = payload.value(QStringLiteral("conversationId"));
    launch(openChat(conversation.isValid() && !conversation.isNull() ? std::optional(conversation.toString())
                                                                     : std::nullopt,
                    retries));
}

QCoro::Task<> PushNotifications::openChat(std::optional<QString> conversationId, int retries) {
    QPointer<PushNotifications> self(this);
    QString location = kChatPath;
    if (conversationId) {
        QUrlQuery query;
        // Encoded so the id stays one parameter: "a b" gives "?c=a%20b".
        query.addQueryItem(QStringLiteral("c"), *conversationId);
        location += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    }
    // Tries once and then up to retries times more: 2 allows three attempts with two pauses, 0 a
    // single one. The counter rises only after the page has opened.
    for (;;) {
        const bool opened = services_.openPage && services_.openPage(location);
        if (opened)
            bumpChatRefresh();
        if (opened || retries <= 0)
            co_return;
        --retries;
        co_await services_.pause(kRetryDelay);
        if (!self)
            co_return;
    }
}

void PushNotifications::tokenArrived(const QVariant& token) {
    const std::optional<QString> next = nonEmptyText(token);
    // Compared before token_ is overwritten, and token_ is set before registerDevice starts, so a
    // getApnsToken() call from there finds the new token. An empty token clears the stored one
    // without registering, so the same token arriving again later counts as changed.
    const bool changed = next && next != token_;
    token_ = next;
    if (changed && services_.registerDevice)
        launch(services_.registerDevice());
}

void PushNotifications::bumpChatRefresh() {
    // Raised before it is sent, so successive signals carry different values.
    emit chatRefreshChanged(++chatRefresh_);
}

} // namespace kestrow
