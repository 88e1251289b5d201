/*
 * Turns user actions into repository calls and their outcomes into new states. A handler that
 * talks to the backend follows one path: call the repository, wait, then fold the result into a
 * copy of the current state and hand it to emitState, where the new state is stored and announced.
 * Preference changes go through changeSettings instead, which queues them behind one another by
 * way of lastChange_. load() has to run before the first preference change, since each change
 * writes the whole settings held in the state, and without loading those are the defaults.
 */
#include "SettingsCubit.h"

#include "core/utils/SharedResult.h"
#include "features/auth/api/AuthRepository.h"
#include "features/settings/api/SettingsRepository.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace kestrow {

namespace {

// Takes the list by value, so filtering leaves the list in the current state as it was until
// emitState replaces it.
template <typename Entry, typename Keep>
QList<Entry> kept(QList<Entry> entries, Keep keep) {
    // removeIf names the entries to drop, so the test of what to keep is negated.
    entries.removeIf([&](const Entry& entry) { return !keep(entry); });
    return entries;
}

} // namespace

SettingsCubit::SettingsCubit(std::shared_ptr<SettingsRepository> repository,
                             std::shared_ptr<AuthRepository> auth, std::shared_ptr<ThemeCubit> theme,
                             QObject* parent)
    : QObject(parent)
    , repository_(std::move(repository))
    , auth_(std::move(auth))
    , theme_(std::move(theme)) {}

// A state equal to the current one is dropped without a signal. Every change of state_ goes
// through here, which is what keeps listeners in step with state().
void SettingsCubit::emitState(SettingsState next) {
    if (next == state_)
        return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

// Runs through without suspending, so listeners get both the Loading and the Loaded state before
// the call returns.
void SettingsCubit::load() {
    emitState(state_.copyWith({.status = SettingsStatus::Loading}));
    emitState(
        state_.copyWith({.status = SettingsStatus::Loaded, .settings = repository_->loadLocalSettings()}));
}

// Overlapping calls form a chain in which each holds the result object of the one before. With the
// kill switch and then notifications changed quickly, the second waits on the first's object while
// a third would wait on the second's.
QCoro::Task<> SettingsCubit::changeSettings(AppSettings::Changes changes) {
    QPointer<SettingsCubit> self(this);
    // Held by the coroutine itself, because the member goes away with the cubit while the write
    // may still be running.
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const std::shared_ptr<SharedResult<bool>> previous = lastChange_;
    const auto mine = std::make_shared<SharedResult<bool>>();
    // Must be replaced before the first wait: a call arriving meanwhile would otherwise queue
    // behind the same predecessor and run alongside this one.
    lastChange_ = mine;
    if (previous)
        co_await *previous;
    if (self) {
        // Read only after the wait, so it includes what the previous change left. If that one
        // turned the kill switch on, settings read earlier would write it back as off.
        const AppSettings next = state_.settings.copyWith(changes);
        if (changes.themeMode)
            theme_->setTheme(*changes.themeMode);
        const SettingsRepository::Done written = co_await repository->saveLocalSettings(next);
        // The cubit can be destroyed during the write, so it is checked again before the state is
        // touched.
        if (self) {
            written.fold(
                [](const Failure& failure) {
                    qWarning().noquote() << "[SettingsCubit] settings not saved:" << failure.message();
                },
                [&](std::monostate) { emitState(state_.copyWith({.settings = next})); });
        }
    }
    // Reached after a failed write and after the cubit's end too; a later change waiting on this
    // object would otherwise never go on.
    mine->set(true);
}

QCoro::Task<> SettingsCubit::toggleKillSwitch(bool enabled) {
    return changeSettings({.killSwitchEnabled = enabled});
}

QCoro::Task<> SettingsCubit::toggleSplitTunneling(bool enabled) {
    return changeSettings({.splitTunnelingEnabled = enabled});
}

QCoro::Task<> SettingsCubit::toggleAutoConnect(bool enabled) {
    return changeSettings({.autoConnectEnabled = enabled});
}

QCoro::Task<> SettingsCubit::toggleNotifications(bool enabled) {
    return changeSettings({.notificationsEnabled = enabled});
}

QCoro::Task<> SettingsCubit::updateTheme(ThemeCubit::Mode mode) {
    return changeSettings({.themeMode = mode});
}

// The error and the success flag are what tell the outcomes apart: the status returns to Loaded in
// both cases.
QCoro::Task<> SettingsCubit::changePassword(QString currentPassword, QString newPassword) {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    emitState(state_.copyWith({.status = SettingsStatus::Saving}));
    const SettingsRepository::Done result = co_await repository->changePassword(currentPassword, newPassword);
    if (!self)
        co_return;
    emitState(result.fold(
        [&](const Failure& failure) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .error = failure.message()});
        },
        [&](std::monostate) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .actionSuccess = true});
        }));
}

// Works from its own pointers to the repository and the accounts, so the sign-out still happens
// when the cubit is destroyed during the request.
QCoro::Task<bool> SettingsCubit::deleteAccount(QString password) {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const std::shared_ptr<AuthRepository> auth = auth_;
    emitState(state_.copyWith({.status = SettingsStatus::Saving}));
    const SettingsRepository::Done result = co_await repository->deleteAccount(password);
    // Reduced to an optional message because the outcome is needed twice: for the state, if the
    // cubit still exists, and for the return value.
    const std::optional<QString> error =
        result.fold([](const Failure& failure) { return std::optional(failure.message()); },
                    [](std::monostate) { return std::optional<QString>(); });
    if (self)
        emitState(state_.copyWith({.status = SettingsStatus::Loaded, .error = error}));
    if (error)
        co_return false;
    // The account is gone whether or not its screen still is: this machine must not keep its session.
    co_await auth->logout();
    co_return true;
}

QCoro::Task<> SettingsCubit::logoutUser() {
    const std::shared_ptr<AuthRepository> auth = auth_;
    co_await auth->logout();
}

// Waits twice, and checks after each wait that the cubit still exists. Registration comes before
// the fetch so that a newly registered machine can already be in the list.
QCoro::Task<> SettingsCubit::loadDevices() {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    emitState(state_.copyWith({.status = SettingsStatus::Loading}));
    co_await repository->registerCurrentDevice();
    if (!self)
        co_return;
    const auto result = co_await repository->getDevices();
    if (!self)
        co_return;
    // On failure the devices shown before stay in the state beside the error; on success the new
    // list replaces them and a previous error is dropped.
    emitState(result.fold(
        [&](const Failure& failure) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .error = failure.message()});
        },
        [&](const QList<Device>& devices) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .devices = devices});
        }));
}

QCoro::Task<> SettingsCubit::loadSessions() {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    emitState(state_.copyWith({.status = SettingsStatus::Loading}));
    const auto result = co_await repository->getSessions();
    if (!self)
        co_return;
    emitState(result.fold(
        [&](const Failure& failure) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .error = failure.message()});
        },
        [&](const QList<UserSession>& sessions) {
            return state_.copyWith({.status = SettingsStatus::Loaded, .sessions = sessions});
        }));
}

// The status is not touched, so the list stays as it is during the request, and a failure adds
// only the error.
QCoro::Task<> SettingsCubit::revokeDevice(QString id) {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const SettingsRepository::Done result = co_await repository->revokeDevice(id);
    if (!self)
        co_return;
    emitState(
        result.fold([&](const Failure& failure) { return state_.copyWith({.error = failure.message()}); },
                    [&](std::monostate) {
                        // Filters the list as it is after the wait. When a and b of a, b, c are
                        // revoked at the same time, the second answer starts from the already
                        // shortened list and c remains.
                        return state_.copyWith(
                            {.devices = kept(state_.devices, [&](const Device& d) { return d.id != id; }),
                             .actionSuccess = true});
                    }));
}

QCoro::Task<> SettingsCubit::revokeSession(QString id) {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const SettingsRepository::Done result = co_await repository->revokeSession(id);
    if (!self)
        co_return;
    emitState(result.fold(
        [&](const Failure& failure) { return state_.copyWith({.error = failure.message()}); },
        [&](std::monostate) {
            return state_.copyWith(
                {.sessions = kept(state_.sessions, [&](const UserSession& s) { return s.id != id; }),
                 .actionSuccess = true});
        }));
}

QCoro::Task<> SettingsCubit::revokeAllSessions() {
    QPointer<SettingsCubit> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const SettingsRepository::Done result = co_await repository->revokeAllSessions();
    if (!self)
        co_return;
    emitState(result.fold(
        [&](const Failure& failure) { return state_.copyWith({.error = failure.message()}); },
        [&](std::monostate) {
            // Needs no second fetch: the backend spares the calling session, which is the one
            // marked isCurrent.
            return state_.copyWith(
                {.sessions = kept(state_.sessions, [](const UserSession& s) { return s.isCurrent; }),
                 .actionSuccess = true});
        }));
}

} // namespace kestrow
