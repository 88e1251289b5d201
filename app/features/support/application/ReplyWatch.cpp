/*
 * Polls the support conversation and turns unseen replies into one desktop notification. The timer
 * launches check(), which passes cheap local conditions first, then the session, and only then
 * calls the backend. The seen count kept by SupportActivity decides whether anything is new, and
 * is updated after each successful look.
 */
#include "features/support/application/ReplyWatch.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/infrastructure/SupportChatService.h"

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>

namespace kestrow {

ReplyWatch::ReplyWatch(Services services, TimerFactory timers, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , timers_(std::move(timers)) {}

ReplyWatch::~ReplyWatch() = default;

void ReplyWatch::start() {
    // A second start() keeps the running timer instead of adding another.
    if (!timer_)
        timer_ = timers_(kInterval, true, [this] { launch(check()); });
}

bool ReplyWatch::wanted() const {
    if (!services_.notificationsOn() || services_.activity->chatShown())
        return false;
    // No stored time means the user never wrote, so there is nothing to wait for. A message
    // exactly seven days old still counts.
    const std::optional<qint64> wrote = services_.activity->lastWroteMs();
    return wrote && services_.nowMs() - *wrote <= kRecentWriting.count();
}

QCoro::Task<> ReplyWatch::check() {
    // A call slower than the interval would otherwise overlap with the next look and could
    // announce the same reply twice.
    if (checking_ || !wanted())
        co_return;
    QPointer<ReplyWatch> self(this);
    checking_ = true;
    // Clears the flag on every way out, and only if the watch still exists when the coroutine
    // ends.
    const auto done = qScopeGuard([self] {
        if (self)
            self->checking_ = false;
    });
    // Signed out, the call would only be refused.
    if (!co_await services_.signedIn() || !self)
        co_return;
    std::optional<ChatThread> thread;
    try {
        thread = co_await services_.chat->thread();
    } catch (...) {
        // The next look tries again; a failed one is nothing the user needs to hear of.
        co_return;
    }
    // The user may have opened the chat, or switched notifications off, while the answer was on its way.
    if (!self || !wanted())
        co_return;
    if (services_.activity->unseenReplies(*thread) > 0)
        announce(*thread);
    // Also done when nothing was unseen: after a switch from a thread with 5 replies to one with
    // 1, the count drops to 1, so a second reply is noticed.
    services_.activity->noteRepliesSeen(*thread);
}

void ReplyWatch::announce(const ChatThread& thread) {
    // Dereferenced without an end check: the caller must have found an unseen reply, which
    // repliesIn() counts by this same condition.
    auto newest =
        std::find_if(thread.messages.rbegin(), thread.messages.rend(),
                     [](const ChatMessage& message) { return !message.isUser() && !message.isSubtle(); });
    QString body = newest->body.simplified();
    // A text of 250 characters becomes 199 plus the ellipsis, 200 in all.
    if (body.size() > kBodyLimit)
        body = body.left(kBodyLimit - 1) + QStringLiteral("…");
    const QString payload = thread.conversationId.isEmpty() ? QStringLiteral("chat")
                                                            : QStringLiteral("chat:") + thread.conversationId;
    services_.notify(Texts::instance().current()->support(), body, payload);
}

} // namespace kestrow
