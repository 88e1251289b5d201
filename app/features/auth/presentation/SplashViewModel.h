// The splash screen's decisions: a moment after it appears it checks the session, asks the device owner
// to unlock a restored session when the device lock is on, and routes to onboarding, sign-in, the consent
// gate or the home screen. A failed or unanswered unlock leaves it locked with two ways on.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "core/utils/TimerFactory.h"
#include "features/auth/application/AuthState.h"

#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class AuthBloc;
class ConsentService;
class DeviceLock;
class PreferenceStore;

class SplashViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The restored session waits for the device owner: the locked view with Unlock is shown.
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
    /// An Unlock asked by the user is waiting for the owner's answer.
    Q_PROPERTY(bool unlocking READ unlocking NOTIFY unlockingChanged)

public:
    static constexpr std::chrono::milliseconds kCheckDelay{1200};
    static constexpr std::chrono::milliseconds kUnlockLimit{12000};

    struct Services {
        std::shared_ptr<AuthBloc> bloc;
        std::shared_ptr<DeviceLock> lock;
        std::shared_ptr<ConsentService> consent;
        // Asks the shared connection controller to adopt a tunnel left running.
        std::function<void()> checkActiveConnection;
    };

    SplashViewModel(Services services, PreferenceStore& preferences, Navigator navigator,
                    TimerFactory timers = realTimers(), QObject* parent = nullptr);
    ~SplashViewModel() override;

    bool locked() const { return locked_; }
    bool unlocking() const { return unlocking_; }

    // The page is on screen: the session is checked kCheckDelay later.
    Q_INVOKABLE void appeared();
    // Asks the device owner again, without a time limit.
    Q_INVOKABLE void unlock();
    // Ends the stored session, which leads to sign-in (or onboarding).
    Q_INVOKABLE void signInWithDifferentAccount();

    void close() override;

signals:
    void lockedChanged();
    void unlockingChanged();

private:
    void onState(const AuthState& state);
    QCoro::Task<> unlockWithinLimit();
    QCoro::Task<> unlockWithoutLimit();
    void continueAfterUnlock();
    void setLocked(bool locked);
    void setUnlocking(bool unlocking);

    Services services_;
    PreferenceStore& preferences_;
    Navigator navigator_;
    TimerFactory timers_;
    std::unique_ptr<QObject> checkTimer_;
    std::unique_ptr<QObject> limitTimer_;
    bool locked_ = false;
    bool unlocking_ = false;
};

} // namespace kestrow
