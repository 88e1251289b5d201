/*
 * Turns the auth bloc's states into one route or a locked view. The check started after appeared()
 * comes back through onState, which goes to sign-in or onboarding, or on to continueAfterUnlock,
 * first passing the device lock if it is enabled. That first unlock races a timer; later ones,
 * asked for by the user, have no limit. Both coroutines look again at whether the page still
 * exists and is open after waiting.
 */
#include "features/auth/presentation/SplashViewModel.h"

#include "core/consent/ConsentService.h"
#include "core/devicelock/DeviceLock.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/presentation/OnboardingViewModel.h"

#include <QPointer>

namespace kestrow {

SplashViewModel::SplashViewModel(Services services, PreferenceStore& preferences, Navigator navigator,
                                 TimerFactory timers, QObject* parent)
    : PageViewModel(parent)
    , services_(std::move(services))
    , preferences_(preferences)
    , navigator_(std::move(navigator))
    , timers_(std::move(timers)) {
    connect(services_.bloc.get(), &AuthBloc::stateChanged, this, &SplashViewModel::onState);
}

SplashViewModel::~SplashViewModel() = default;

void SplashViewModel::appeared() {
    // The timer is kept after it has fired, so it also marks the check as asked for: a second call
    // starts nothing.
    if (isClosed() || checkTimer_)
        return;
    checkTimer_ = timers_(kCheckDelay, false, [this] { launch(services_.bloc->checkRequested()); });
}

void SplashViewModel::unlock() {
    // Only the locked view can ask again, and one request at a time.
    if (isClosed() || !locked_ || unlocking_)
        return;
    launch(unlockWithoutLimit());
}

void SplashViewModel::signInWithDifferentAccount() {
    if (!isClosed())
        launch(services_.bloc->logoutRequested());
}

// Dropping the timers keeps their callbacks, which use this object, from running on a closed page.
void SplashViewModel::close() {
    PageViewModel::close();
    services_.bloc->close();
    checkTimer_.reset();
    limitTimer_.reset();
}

void SplashViewModel::onState(const AuthState& state) {
    if (isClosed())
        return;
    if (state.is(AuthState::Kind::Authenticated)) {
        if (services_.lock->isEnabled())
            launch(unlockWithinLimit());
        else
            continueAfterUnlock();
    } else if (state.is(AuthState::Kind::Unauthenticated)) {
        // Why a remembered session did not come back; the bar stays over the page the splash goes to.
        if (!state.message().isEmpty())
            MessageBar::instance().showError(state.message());
        // A key that was never stored counts as not seen, so a first start goes to onboarding.
        const bool seen = preferences_.getBool(OnboardingViewModel::kSeenKey).value_or(false);
        navigator_.go(seen ? QStringLiteral("/login") : QStringLiteral("/onboarding"), {});
    }
}

QCoro::Task<> SplashViewModel::unlockWithinLimit() {
    QPointer<SplashViewModel> self(this);
    // Whichever comes first, the owner's answer or the limit, decides; the other finds it settled.
    auto settled = std::make_shared<bool>(false);
    // If 12 seconds pass first, settled turns true, the prompt is cancelled and the view locks; an
    // answer arriving later, even a yes, is dropped.
    limitTimer_ = timers_(kUnlockLimit, false, [this, settled] {
        if (std::exchange(*settled, true))
            return;
        services_.lock->cancelAuthentication();
        setLocked(true);
    });
    // The local copy keeps the lock alive during the wait even if this object, and services_ with
    // it, is destroyed.
    const std::shared_ptr<DeviceLock> lock = services_.lock;
    const bool unlocked = co_await lock->authenticate();
    // The order matters: self must be tested before any member is touched.
    if (!self || self->isClosed() || std::exchange(*settled, true))
        co_return;
    limitTimer_.reset();
    if (unlocked)
        continueAfterUnlock();
    else
        setLocked(true);
}

QCoro::Task<> SplashViewModel::unlockWithoutLimit() {
    QPointer<SplashViewModel> self(this);
    setUnlocking(true);
    const std::shared_ptr<DeviceLock> lock = services_.lock;
    const bool unlocked = co_await lock->authenticate();
    if (!self || self->isClosed())
        co_return;
    // Cleared before the answer is looked at, so after a refusal the page stays locked but Unlock
    // can be tried again.
    setUnlocking(false);
    if (!unlocked)
        co_return;
    setLocked(false);
    continueAfterUnlock();
}

void SplashViewModel::continueAfterUnlock() {
    if (services_.consent->needsReConsent()) {
        navigator_.go(QStringLiteral("/consent"), {});
        return;
    }
    services_.checkActiveConnection();
    // Not waited for: the home screen opens without the sync's result.
    launch(services_.consent->syncToBackend());
    navigator_.go(QStringLiteral("/home"), {});
}

void SplashViewModel::setLocked(bool locked) {
    if (locked == locked_)
        return;
    locked_ = locked;
    emit lockedChanged();
}

void SplashViewModel::setUnlocking(bool unlocking) {
    if (unlocking == unlocking_)
        return;
    unlocking_ = unlocking;
    emit unlockingChanged();
}

} // namespace kestrow
