// The sign-in form: the e-mail address and password as typed, the remember-me choice, the checks made
// before anything is sent, and what a finished sign-in leads to.
#pragma once

#include "features/auth/presentation/AuthFormViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace kestrow {

class PreferenceStore;

// The base is named in full: QML's type registration matches it by its qualified name.
class SignInViewModel : public kestrow::AuthFormViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The e-mail field's text as typed; sent trimmed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    /// The password field's text, sent exactly as typed.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    /// Whether the session outlives this run of the application.
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
    /// What the last check found wrong with the e-mail address; empty when nothing.
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    /// What the last check found wrong with the password; empty when nothing.
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)

public:
    // checkActiveConnection: asks the shared connection controller to adopt a tunnel left running.
    SignInViewModel(std::shared_ptr<AuthBloc> bloc, PreferenceStore& preferences, Navigator navigator,
                    std::function<void()> checkActiveConnection, QObject* parent = nullptr);
    ~SignInViewModel() override;

    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString password() const { return password_; }
    void setPassword(const QString& password);
    bool rememberMe() const { return rememberMe_; }
    void setRememberMe(bool rememberMe);
    QString emailError() const { return emailError_; }
    QString passwordError() const { return passwordError_; }

    // Checks the form and, when it passes, signs in.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void openForgotPassword();
    Q_INVOKABLE void openRegister();

signals:
    void emailChanged();
    void passwordChanged();
    void rememberMeChanged();
    void errorsChanged();

private:
    void onOutcome(const AuthState& state) override;
    bool validate();

    std::function<void()> checkActiveConnection_;
    QString email_;
    QString password_;
    bool rememberMe_ = true;
    QString emailError_;
    QString passwordError_;
};

} // namespace kestrow
