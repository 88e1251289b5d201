// Sign-in with Google or Apple on the desktop: an OpenID code flow in the system browser.
//
// A sign-in opens the provider's authorisation page with a PKCE challenge (S256), a state and a nonce, and
// waits for the browser to bring the code to a one-shot loopback listener — directly (Google) or through
// the service's https page registered with the provider (Apple, which accepts no loopback address). The
// code is traded for an identity token at the provider's token endpoint, the token is checked against the
// nonce and handed to the backend, which answers with the session. cancel(), or five minutes without an
// answer, ends the wait as if the user had cancelled. Nothing of the code, the verifier or the token is
// ever logged.
#pragma once

#include "core/config/AppConfig.h"
#include "features/auth/api/AuthRepository.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrow {

class LoopbackRedirectListener;

class SocialAuthService : public QObject {
    Q_OBJECT

public:
    // Nothing when the user cancelled.
    using Outcome = Either<Failure, std::optional<SocialSignIn>>;

    struct Options {
        OAuthClientConfig google;
        OAuthClientConfig apple;
        // Shows the page in the user's browser; false when no browser could be started.
        std::function<bool(const QUrl&)> openBrowser;
        std::chrono::milliseconds answerTimeout = std::chrono::minutes(5);
    };

    SocialAuthService(std::shared_ptr<AuthRepository> repository, Options options);
    ~SocialAuthService() override;

    // What the backend allows and this build can do: a provider without a client id here is never offered.
    QCoro::Task<SocialProviders> providers();
    QCoro::Task<Outcome> signInWithGoogle();
    QCoro::Task<Outcome> signInWithApple();
    // Ends a sign-in that waits for the browser; it answers as cancelled.
    void cancel();
    QCoro::Task<Either<Failure, std::monostate>> setPassword(QString password);

    // The browser opener of a desktop session: QDesktopServices, which honours $BROWSER and otherwise goes
    // through xdg-open; where the platform has no desktop services, $BROWSER or xdg-open directly.
    static bool openInSystemBrowser(const QUrl& url);

private:
    QCoro::Task<Outcome> signIn(OAuthClientConfig client, QString provider, QString providerName);

    std::shared_ptr<AuthRepository> repository_;
    Options options_;
    QPointer<LoopbackRedirectListener> waiting_;
};

} // namespace kestrow
