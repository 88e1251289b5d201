// The sign-in form: the e-mail address and password as typed, the remember-me choice, the checks made
// before anything is sent, and what a finished sign-in leads to.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/auth/application/AuthState.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace kestrow {

class AuthBloc;
class PreferenceStore;

class SignInViewModel : public PageViewModel {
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
    /// A sign-in is running: the button shows a spinner and ignores taps.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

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
    bool loading() const { return loading_; }

    // Checks the form and, when it passes, signs in.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void openForgotPassword();
    Q_INVOKABLE void openRegister();

    void close() override;

signals:
    void emailChanged();
    void passwordChanged();
    void rememberMeChanged();
    void errorsChanged();
    void loadingChanged();

private:
    void onState(const AuthState& state);
    bool validate();

    std::shared_ptr<AuthBloc> bloc_;
    Navigator navigator_;
    std::function<void()> checkActiveConnection_;
    QString email_;
    QString password_;
    bool rememberMe_ = true;
    QString emailError_;
    QString passwordError_;
    bool loading_ = false;
};

} // namespace kestrow
