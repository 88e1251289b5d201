// The e-mail verification screen: the address (asked for only when the screen was opened without one),
// the mailed code, verifying it, and mailing a new code at most once per cool-down, with the resend link's
// changing label.
#pragma once

#include "core/utils/TimerFactory.h"
#include "features/auth/presentation/CodeFlowViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class VerifyEmailViewModel : public kestrow::CodeFlowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    /// The address as typed (or as given when the screen opened); sent trimmed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    /// The code as typed; sent trimmed.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
    /// The screen was opened with an address: it names it and hides the address field.
    Q_PROPERTY(bool addressGiven READ addressGiven CONSTANT)
    /// The address the screen was opened with.
    Q_PROPERTY(QString givenEmail READ givenEmail CONSTANT)
    /// The resend link's label: the seconds left, "Resend code" after a resend, else the first offer.
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY resendChanged)
    /// The resend link takes taps: nothing is running and the cool-down is over.
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY resendChanged)

public:
    static constexpr std::chrono::seconds kCooldown{30};
    static constexpr std::chrono::seconds kTick{1};
    static constexpr int kCodeLength = 6;

    // codeSent: a code was just mailed (the reminder did it), so the cool-down starts at once.
    VerifyEmailViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator, QString email,
                         bool codeSent, TimerFactory timers = realTimers(), QObject* parent = nullptr);
    ~VerifyEmailViewModel() override;

    QString email() const { return email_; }
    void setEmail(const QString& value);
    QString code() const { return code_; }
    void setCode(const QString& value);
    bool addressGiven() const { return givenEmail_.contains(QLatin1Char('@')); }
    QString givenEmail() const { return givenEmail_; }
    QString resendLabel() const;
    bool resendEnabled() const { return !busy() && secondsLeft_ == 0; }
    int secondsLeft() const { return secondsLeft_; }

    // The returned tasks may be left to run.
    Q_INVOKABLE void verify();
    QCoro::Task<> verified();
    Q_INVOKABLE void resend();
    QCoro::Task<> resent();
    // "I verified — Sign In".
    Q_INVOKABLE void signIn();

    void close() override;

signals:
    void formChanged();
    void resendChanged();

private:
    // The call each action's check lets through, or nothing when it refused (and said why).
    std::optional<Call> checkedVerification() const;
    std::optional<Call> checkedResend() const;
    void startCooldown();
    void tick();

    TimerFactory timers_;
    QString givenEmail_;
    QString email_;
    QString code_;
    bool codeResent_ = false;
    int secondsLeft_ = 0;
    std::unique_ptr<QObject> countdown_;
};

} // namespace kestrow
