/*
 * Runs sign-in through Google or Apple and reports which of them are offered. Both buttons lead to
 * signIn, which waits for the provider, shows a failure or notice, offers the set-password page if
 * required and finally has the session checked. busy_ spans that whole path, while provider_ is
 * set only until the provider's part ends.
 */
#include "features/auth/presentation/SocialAuthViewModel.h"

#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/application/SocialAuthService.h"

#include <QPointer>

namespace kestrow {

SocialAuthViewModel::SocialAuthViewModel(std::shared_ptr<SocialAuthService> service,
                                         std::shared_ptr<AuthBloc> bloc, Navigator navigator, QObject* parent)
    : QObject(parent)
    , service_(std::move(service))
    , bloc_(std::move(bloc))
    , navigator_(std::move(navigator)) {
    // The task is not awaited: it starts at once and finishes on its own, announcing the providers
    // through providersChanged.
    load();
}

SocialAuthViewModel::~SocialAuthViewModel() = default;

QCoro::Task<> SocialAuthViewModel::load() {
    const QPointer<SocialAuthViewModel> self(this);
    const std::shared_ptr<SocialAuthService> service = service_;
    const SocialProviders offered = co_await service->providers();
    if (!self)
        co_return;
    google_ = offered.google;
    apple_ = offered.apple;
    emit providersChanged();
}

void SocialAuthViewModel::signInWithGoogle() {
    signIn(QStringLiteral("google"));
}

void SocialAuthViewModel::signInWithApple() {
    signIn(QStringLiteral("apple"));
}

void SocialAuthViewModel::cancel() {
    if (waiting())
        service_->cancel();
}

// The page and this model may go while a step waits (a successful check navigates away); what the later
// steps need is held here, and the model is touched only while it still exists.
QCoro::Task<> SocialAuthViewModel::signIn(QString provider) {
    if (busy_)
        co_return;
    // Set before the first wait, so a second click during any later step returns above.
    busy_ = true;
    provider_ = provider;
    emit busyChanged();

    const QPointer<SocialAuthViewModel> self(this);
    const std::shared_ptr<SocialAuthService> service = service_;
    const std::shared_ptr<AuthBloc> bloc = bloc_;
    const Navigator navigator = navigator_;
    QCoro::Task<SocialAuthService::Outcome> running =
        provider == QLatin1String("apple") ? service->signInWithApple() : service->signInWithGoogle();
    const SocialAuthService::Outcome outcome = co_await std::move(running);
    if (self) {
        // The provider's part is over but busy_ stays true, as the password page and the session
        // check are still to come.
        provider_.clear();
        emit busyChanged();
    }
    // A failure shows its message and becomes an empty value. A success may be empty too, and then
    // ends the attempt without a message.
    const std::optional<SocialSignIn> signedIn = outcome.fold(
        [](const Failure& failure) {
            MessageBar::instance().showError(failure.message());
            return std::optional<SocialSignIn>();
        },
        [](const std::optional<SocialSignIn>& done) { return done; });
    if (signedIn) {
        if (!signedIn->notice.isEmpty())
            MessageBar::instance().showError(signedIn->notice);
        // Awaited before the session check, because a successful check navigates away from here.
        if (signedIn->requiresPasswordSetup)
            co_await navigator.pushForResult(QStringLiteral("/set-password"), {});
        co_await bloc->sessionCheckRequested();
    }
    if (self) {
        busy_ = false;
        emit busyChanged();
    }
}

} // namespace kestrow
