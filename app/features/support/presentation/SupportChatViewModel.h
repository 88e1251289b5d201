// The support chat screen: the conversation and the team's availability, fetched on timers while the
// screen is shown, at once after the user sends and whenever the push side says the conversation has
// news; the composer's text, which a send that fails gives back rather than losing.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "core/utils/TimerFactory.h"
#include "features/support/presentation/ChatMessageListModel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace kestrow {

class PushNotifications;
class SupportActivity;
class SupportChatService;

class SupportChatViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    Q_PROPERTY(QAbstractItemModel* messages READ messages CONSTANT)
    /// Until the first fetch of the conversation has ended.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    /// The line under the title, and its dot: "queued" (blue), "online" (green) or "offline" (grey).
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    /// The composer's text.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    static constexpr std::chrono::milliseconds kThreadInterval{4000};
    static constexpr std::chrono::milliseconds kStatusInterval{20000};

    struct Services {
        std::shared_ptr<SupportChatService> chat;
        std::shared_ptr<SupportActivity> activity;
        // Its chatRefresh counter; none in tests that do not need it.
        QPointer<PushNotifications> push;
        std::function<QDateTime()> now = &QDateTime::currentDateTime;
    };

    SupportChatViewModel(Services services, Navigator navigator, TimerFactory timers = realTimers(),
                         QObject* parent = nullptr);
    ~SupportChatViewModel() override;

    QAbstractItemModel* messages() { return &messages_; }
    bool loading() const { return loading_; }
    bool sending() const { return sending_; }
    QString statusText() const;
    QString statusTone() const;
    QString draft() const { return draft_; }
    void setDraft(const QString& draft);

    // Sends the composer's text, trimmed; nothing while it is blank or a send is running. The returned
    // task may be left to run.
    Q_INVOKABLE void send();
    QCoro::Task<> sent();
    Q_INVOKABLE void back();

    QCoro::Task<> fetchThread();
    QCoro::Task<> fetchAgentStatus();

    void close() override;

signals:
    void changed();
    void draftChanged();
    // The list should move to its end after the next frame: new messages came.
    void scrollToEndWanted();

private:
    Services services_;
    Navigator navigator_;
    ChatMessageListModel messages_;
    QString status_ = QStringLiteral("bot");
    int queuePosition_ = 0;
    bool online_ = false;
    bool loading_ = true;
    bool sending_ = false;
    QString draft_;
    std::unique_ptr<QObject> threadTimer_;
    std::unique_ptr<QObject> statusTimer_;
};

} // namespace kestrow
