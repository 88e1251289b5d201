// The invisible reminder on the home screen for a user whose address is not verified yet: an hourly
// desktop notification and a dialog that offers a new code, each at most once an hour across restarts
// (the last times are kept in the preferences), both stopping as soon as the home screen's session reports
// the address verified.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "core/utils/TimerFactory.h"
#include "features/auth/api/User.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow {

class AuthBloc;
class AuthRepository;
class AuthState;
class PreferenceStore;

class EmailVerificationReminder : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen's route")
    /// The verification dialog is on screen.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
    /// The address the dialog names; empty while the user is unknown.
    Q_PROPERTY(QString email READ email NOTIFY userChanged)

public:
    static inline const QString kReminderKey = QStringLiteral("verify_reminder_last_ms");
    static inline const QString kDialogKey = QStringLiteral("verify_modal_last_ms");
    static constexpr std::chrono::milliseconds kInterval = std::chrono::hours(1);
    static inline const QString kVerifyPath = QStringLiteral("/verify-email");

    // The desktop notification this reminder shows and withdraws.
    struct Notice {
        std::function<void(const QString& title, const QString& body)> show;
        std::function<void()> withdraw;
    };

    struct Services {
        // The home screen's own session; the reminder follows it and asks it to refresh.
        QPointer<AuthBloc> session;
        std::shared_ptr<AuthRepository> repository;
        Notice notice;
        std::function<qint64()> nowMs = &QDateTime::currentMSecsSinceEpoch;
    };

    EmailVerificationReminder(Services services, PreferenceStore& preferences, Navigator navigator,
                              TimerFactory timers = realTimers(), QObject* parent = nullptr);
    ~EmailVerificationReminder() override;

    bool dialogOpen() const { return dialogOpen_; }
    QString email() const { return user_ ? user_->email() : QString(); }

    // The dialog's main button: closes it, mails a new code and opens the verification screen. The
    // returned task may be left to run.
    Q_INVOKABLE void resendFromDialog();
    QCoro::Task<> resentFromDialog();
    // "Verify Later", or a tap outside the dialog.
    Q_INVOKABLE void dismissDialog();

    // The application came back to the foreground.
    void returnedToForeground();
    // A tap on one of the application's desktop notifications.
    void notificationTapped(const QString& payload);

    void close() override;

signals:
    void dialogOpenChanged();
    void userChanged();

private:
    void onState(const AuthState& state);
    void synchronise();
    void refreshAndRemind();
    void remind();
    void offer();
    bool unverified() const { return user_ && !user_->emailVerified(); }
    // At least an hour since the time kept under key, which then becomes now.
    bool dueAndMarked(const QString& key);
    void setDialogOpen(bool open);
    QCoro::Task<> openVerification(bool codeSent);
    // What the verification screen is opened with: the address and whether a code was just mailed.
    QVariant verificationExtra(bool codeSent) const;

    Services services_;
    PreferenceStore& preferences_;
    Navigator navigator_;
    TimerFactory timers_;
    std::optional<User> user_;
    std::unique_ptr<QObject> hourly_;
    bool dialogOpen_ = false;
    bool resending_ = false;
};

} // namespace kestrow
