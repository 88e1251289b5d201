// The social sign-in buttons under the sign-in and registration forms: which providers to offer, the
// view that waits while the browser is open, the offer of a password for an account that has none, and
// the hand-over to the hosting form's AuthBloc, whose listener moves on.
#pragma once

#include "core/router/Navigator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class AuthBloc;
class SocialAuthService;

class SocialAuthViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sign-in forms")
    /// Offered providers; both false until the backend answered, and when it cannot say.
    Q_PROPERTY(bool google READ google NOTIFY providersChanged)
    Q_PROPERTY(bool apple READ apple NOTIFY providersChanged)
    /// A sign-in runs: the buttons are off.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The browser has the sign-in page: the waiting view with its Cancel is shown.
    Q_PROPERTY(bool waiting READ waiting NOTIFY busyChanged)
    /// "google" or "apple" while waiting, else empty.
    Q_PROPERTY(QString provider READ provider NOTIFY busyChanged)

public:
    SocialAuthViewModel(std::shared_ptr<SocialAuthService> service, std::shared_ptr<AuthBloc> bloc,
                        Navigator navigator, QObject* parent = nullptr);
    ~SocialAuthViewModel() override;

    bool google() const { return google_; }
    bool apple() const { return apple_; }
    bool busy() const { return busy_; }
    bool waiting() const { return !provider_.isEmpty(); }
    QString provider() const { return provider_; }

    // Ignored while a sign-in runs; the returned tasks may be left to run.
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithApple();
    QCoro::Task<> signIn(QString provider);
    // The user gave up waiting for the browser: as if the provider's page had been closed.
    Q_INVOKABLE void cancel();

signals:
    void providersChanged();
    void busyChanged();

private:
    QCoro::Task<> load();

    std::shared_ptr<SocialAuthService> service_;
    std::shared_ptr<AuthBloc> bloc_;
    Navigator navigator_;
    bool google_ = false;
    bool apple_ = false;
    bool busy_ = false;
    QString provider_;
};

} // namespace kestrow
