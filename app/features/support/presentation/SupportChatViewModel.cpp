#include "features/support/presentation/SupportChatViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/error/Failure.h"
#include "core/i18n/Texts.h"
#include "core/notifications/PushNotifications.h"
#include "core/widgets/MessageBar.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/infrastructure/SupportChatService.h"

namespace kestrow {

SupportChatViewModel::SupportChatViewModel(Services services, Navigator navigator, TimerFactory timers,
                                           QObject* parent)
    : PageViewModel(parent)
    , services_(std::move(services))
    , navigator_(std::move(navigator)) {
    connect(&Texts::instance(), &Texts::currentChanged, this, &SupportChatViewModel::changed);
    services_.activity->setChatShown(true);
    launch(fetchThread());
    launch(fetchAgentStatus());
    threadTimer_ = timers(kThreadInterval, true, [this] { launch(fetchThread()); });
    statusTimer_ = timers(kStatusInterval, true, [this] { launch(fetchAgentStatus()); });
    if (services_.push) {
        connect(services_.push.data(), &PushNotifications::chatRefreshChanged, this,
                [this] { launch(fetchThread()); });
    }
}

SupportChatViewModel::~SupportChatViewModel() {
    if (!isClosed())
        services_.activity->setChatShown(false);
}

void SupportChatViewModel::close() {
    if (isClosed())
        return;
    PageViewModel::close();
    // Without timers and the push connection no new fetch starts. Those in flight are not
    // cancelled; they find the page closed when they resume and change nothing.
    threadTimer_.reset();
    statusTimer_.reset();
    if (services_.push)
        disconnect(services_.push.data(), nullptr, this, nullptr);
    services_.activity->setChatShown(false);
}

QString SupportChatViewModel::statusText() const {
    const QString tone = statusTone();
    if (tone == QLatin1String("queued"))
        return Texts::instance().current()->queuePosition().arg(queuePosition_);
    if (tone == QLatin1String("online"))
        return Texts::instance().current()->weAreOnline();
    return Texts::instance().current()->offlineLeaveMessage();
}

QString SupportChatViewModel::statusTone() const {
    // A place in the queue counts only from 1 up: "queued" at position 0 falls through to online
    // or offline.
    if (status_ == QLatin1String("queued") && queuePosition_ > 0)
        return QStringLiteral("queued");
    return online_ ? QStringLiteral("online") : QStringLiteral("offline");
}

void SupportChatViewModel::setDraft(const QString& draft) {
    if (draft == draft_)
        return;
    draft_ = draft;
    emit draftChanged();
}

void SupportChatViewModel::send() {
    launch(sent());
}

QCoro::Task<> SupportChatViewModel::sent() {
    const QString text = draft_.trimmed();
    if (text.isEmpty() || sending_ || isClosed())
        co_return;
    QPointer<SupportChatViewModel> self(this);
    const std::shared_ptr<SupportChatService> chat = services_.chat;
    // Set before the first wait, so a second tap finds it and returns.
    sending_ = true;
    messages_.appendPending(
        {.senderType = QStringLiteral("user"), .body = text, .createdAt = services_.now()});
    // Emptied now, so that whatever the draft holds after the wait was typed meanwhile.
    setDraft(QString());
    emit changed();
    emit scrollToEndWanted();

    // The error is only noted in the handlers and dealt with below, where one check for a vanished
    // or closed page covers both outcomes.
    std::optional<QString> failure;
    try {
        co_await chat->send(text);
    } catch (const Failure& error) {
        failure = error.message();
    } catch (...) {
        failure = UnknownFailure().message();
    }
    if (!self || self->isClosed())
        co_return;
    sending_ = false;
    if (failure) {
        // What the user wrote is theirs: back into the composer, before anything typed meanwhile.
        messages_.dropPending();
        // If "Hello" failed and "Anyone?" was typed meanwhile, the composer holds "Hello", a line
        // break and "Anyone?".
        setDraft(draft_.isEmpty() ? text : text + QLatin1Char('\n') + draft_);
        MessageBar::instance().showError(*failure);
    } else {
        services_.activity->noteUserWrote(services_.now().toMSecsSinceEpoch());
    }
    emit changed();
    // Runs after a failure as well; after a success it brings the backend's copy, which can take
    // over the pending row if no timer fetch has done so.
    co_await fetchThread();
}

void SupportChatViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/home"));
}

QCoro::Task<> SupportChatViewModel::fetchThread() {
    QPointer<SupportChatViewModel> self(this);
    const std::shared_ptr<SupportChatService> chat = services_.chat;
    std::optional<ChatThread> thread;
    try {
        thread = co_await chat->thread();
    } catch (...) {
        // Silent: the list shown stays, and a first fetch that failed still ends the loading.
    }
    if (!self || self->isClosed())
        co_return;
    loading_ = false;
    if (thread) {
        // Compared before replace() changes the count. The pending row is included: three messages
        // and a pending one against four fetched is no difference, so the list is not asked to
        // scroll again.
        const bool differs = thread->messages.size() != messages_.messages().size();
        messages_.replace(thread->messages);
        status_ = thread->status;
        queuePosition_ = thread->queuePosition;
        services_.activity->noteRepliesSeen(*thread);
        if (differs)
            emit scrollToEndWanted();
    }
    // Also sent after a failed fetch, since loading_ may just have turned false.
    emit changed();
}

QCoro::Task<> SupportChatViewModel::fetchAgentStatus() {
    QPointer<SupportChatViewModel> self(this);
    const std::shared_ptr<SupportChatService> chat = services_.chat;
    try {
        const AgentStatus status = co_await chat->agentStatus();
        // The check stands inside the try because only an answer leads to a change; a failure
        // touches no member.
        if (!self || self->isClosed())
            co_return;
        online_ = status.online;
        emit changed();
    } catch (...) {
        // The last status known stays.
    }
}

} // namespace kestrow
