// The registration form: names, address, password twice, the two consent boxes, the checks made before
// anything is sent, and where a created account goes next (verifying its address).
#pragma once

#include "features/auth/presentation/AuthFormViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class ConsentService;

// The base is named in full: QML's type registration matches it by its qualified name.
class RegisterViewModel : public kestrow::AuthFormViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The name fields as typed; sent trimmed, and not at all when blank.
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    /// The e-mail field as typed; sent trimmed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    /// The password and its confirmation, exactly as typed.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY formChanged)
    /// The terms box; registration stops with a message while it is unticked.
    Q_PROPERTY(bool acceptTerms READ acceptTerms WRITE setAcceptTerms NOTIFY formChanged)
    /// The optional crash-report and diagnostics box.
    Q_PROPERTY(bool shareDiagnostics READ shareDiagnostics WRITE setShareDiagnostics NOTIFY formChanged)
    /// What the last check found wrong with each field; empty when nothing.
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY errorsChanged)

public:
    RegisterViewModel(std::shared_ptr<AuthBloc> bloc, std::shared_ptr<ConsentService> consent,
                      Navigator navigator, QObject* parent = nullptr);
    ~RegisterViewModel() override;

    QString firstName() const { return firstName_; }
    void setFirstName(const QString& value) { update(firstName_, value); }
    QString lastName() const { return lastName_; }
    void setLastName(const QString& value) { update(lastName_, value); }
    QString email() const { return email_; }
    void setEmail(const QString& value) { update(email_, value); }
    QString password() const { return password_; }
    void setPassword(const QString& value) { update(password_, value); }
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& value) { update(confirmPassword_, value); }
    bool acceptTerms() const { return acceptTerms_; }
    void setAcceptTerms(bool value) { update(acceptTerms_, value); }
    bool shareDiagnostics() const { return shareDiagnostics_; }
    void setShareDiagnostics(bool value) { update(shareDiagnostics_, value); }
    QString emailError() const { return emailError_; }
    QString passwordError() const { return passwordError_; }
    QString confirmPasswordError() const { return confirmPasswordError_; }

    // Checks the form and the terms box and, when both pass, stores the consent and registers.
    Q_INVOKABLE void submit();
    // Back to sign-in.
    Q_INVOKABLE void back();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

signals:
    void formChanged();
    void errorsChanged();

private:
    template <typename T>
    void update(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        emit formChanged();
    }
    void onOutcome(const AuthState& state) override;
    bool validate();

    std::shared_ptr<ConsentService> consent_;
    QString firstName_;
    QString lastName_;
    QString email_;
    QString password_;
    QString confirmPassword_;
    bool acceptTerms_ = false;
    bool shareDiagnostics_ = false;
    QString emailError_;
    QString passwordError_;
    QString confirmPasswordError_;
    // The address the account was created with, for the verification page.
    QString submittedEmail_;
};

} // namespace kestrow
