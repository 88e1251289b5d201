// The forgotten-password screen's four steps — the address, the mailed code, the new password typed
// twice, done — with the check each step makes before it calls the backend, and the way back to sign-in.
#pragma once

#include "features/auth/presentation/CodeFlowViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class PasswordResetViewModel : public kestrow::CodeFlowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    /// "email", "code", "password" or "done".
    Q_PROPERTY(QString step READ step NOTIFY stepChanged)
    /// The fields as typed; the address and the code are sent trimmed, the password exactly.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY formChanged)
    /// The address the code went to, for the code step's text.
    Q_PROPERTY(QString sentTo READ sentTo NOTIFY stepChanged)

public:
    enum class Step { Email, Code, Password, Done };
    // The reset asks only for length; the strong-password rule is the registration's.
    static constexpr int kMinPasswordLength = 8;
    static constexpr int kCodeLength = 6;

    PasswordResetViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator,
                           QObject* parent = nullptr);

    QString step() const;
    Step currentStep() const { return step_; }
    QString email() const { return email_; }
    void setEmail(const QString& value) { update(email_, value); }
    QString code() const { return code_; }
    void setCode(const QString& value) { update(code_, value); }
    QString newPassword() const { return newPassword_; }
    void setNewPassword(const QString& value) { update(newPassword_, value); }
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& value) { update(confirmPassword_, value); }
    QString sentTo() const { return sentTo_; }

    // The step's one button: checks what the step asks for, calls the backend, moves on when it agrees.
    // On the last step it leads back to sign-in. The returned task may be left to run.
    Q_INVOKABLE void submit();
    QCoro::Task<> submitted();
    // Mails the code again, staying on the code step.
    Q_INVOKABLE void resendCode();
    QCoro::Task<> resent();
    Q_INVOKABLE void backToSignIn();

signals:
    void stepChanged();
    void formChanged();

private:
    void update(QString& field, const QString& value) {
        if (field == value)
            return;
        field = value;
        emit formChanged();
    }
    // The call the step's check lets through, or nothing when it refused (and said why).
    std::optional<Call> checkedCall();
    static Call mailCode(const QString& email);
    void advance(Step next);

    Step step_ = Step::Email;
    QString email_;
    QString code_;
    QString newPassword_;
    QString confirmPassword_;
    QString sentTo_;
};

} // namespace kestrow
