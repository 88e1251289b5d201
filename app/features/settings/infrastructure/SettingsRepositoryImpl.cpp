/*
 * Serves the local settings from the preference store and the account operations from the remote
 * data source. Most remote tasks go through attempt, which turns a thrown error into the left side
 * of an Either, so callers look at a value instead of catching. Registration is passed on without
 * it, since that task already handles its own errors, and the multi-hop question reduces a failure
 * to a plain false.
 */
#include "SettingsRepositoryImpl.h"

#include "core/storage/PreferenceStore.h"
#include "core/utils/Attempt.h"
#include "features/settings/domain/SettingsKeys.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"

namespace kestrow {

namespace {

// Compares with the names ThemeCubit gives its modes, the same ones saveLocalSettings writes. An
// empty optional equals no name, so a missing and an unknown value both end as System.
ThemeCubit::Mode themeModeFrom(const std::optional<QString>& name) {
    if (name == ThemeCubit::nameOf(ThemeCubit::Mode::Light))
        return ThemeCubit::Mode::Light;
    if (name == ThemeCubit::nameOf(ThemeCubit::Mode::Dark))
        return ThemeCubit::Mode::Dark;
    return ThemeCubit::Mode::System;
}

} // namespace

SettingsRepositoryImpl::SettingsRepositoryImpl(std::shared_ptr<SettingsRemoteDataSource> remote,
                                               PreferenceStore& preferences)
    : remote_(std::move(remote))
    , preferences_(preferences) {}

AppSettings SettingsRepositoryImpl::loadLocalSettings() {
    // A default-constructed AppSettings supplies the fallbacks, key by key: a store that holds
    // only the kill switch yields that value and the defaults for the other three switches. The
    // network type has no fallback and stays empty when nothing is stored.
    const AppSettings defaults;
    return AppSettings{
        .themeMode = themeModeFrom(preferences_.getString(ThemeCubit::kPreferenceKey)),
        .killSwitchEnabled =
            preferences_.getBool(SettingsKeys::kKillSwitch).value_or(defaults.killSwitchEnabled),
        .splitTunnelingEnabled =
            preferences_.getBool(SettingsKeys::kSplitTunneling).value_or(defaults.splitTunnelingEnabled),
        .autoConnectEnabled =
            preferences_.getBool(SettingsKeys::kAutoConnect).value_or(defaults.autoConnectEnabled),
        .notificationsEnabled =
            preferences_.getBool(SettingsKeys::kNotifications).value_or(defaults.notificationsEnabled),
        .autoConnectNetworkType = preferences_.getString(SettingsKeys::kAutoConnectNetworkType)};
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::saveLocalSettings(AppSettings settings) {
    // Every write is tried even after one fails, so the store holds as much of the choice as it can.
    bool written = preferences_.setString(ThemeCubit::kPreferenceKey, ThemeCubit::nameOf(settings.themeMode));
    // The &= matters: its right side runs whatever written already holds, whereas && would skip
    // the remaining setters after the first failure. If only this write fails, written turns
    // false, the later ones still run, and the result is a CacheFailure.
    written &= preferences_.setBool(SettingsKeys::kKillSwitch, settings.killSwitchEnabled);
    written &= preferences_.setBool(SettingsKeys::kSplitTunneling, settings.splitTunnelingEnabled);
    written &= preferences_.setBool(SettingsKeys::kAutoConnect, settings.autoConnectEnabled);
    written &= preferences_.setBool(SettingsKeys::kNotifications, settings.notificationsEnabled);
    // Without a network type its key is neither written nor cleared.
    if (settings.autoConnectNetworkType)
        written &=
            preferences_.setString(SettingsKeys::kAutoConnectNetworkType, *settings.autoConnectNetworkType);
    // One CacheFailure stands for any number of failed writes; those that succeeded are not rolled
    // back.
    if (!written)
        co_return left(Failure(CacheFailure()));
    co_return right(std::monostate());
}

// The remote task is handed straight to attempt, and the caller awaits the task attempt returns.
// The other methods that return its Either directly work the same way.
QCoro::Task<Either<Failure, QList<Device>>> SettingsRepositoryImpl::getDevices() {
    return attempt(remote_->getDevices());
}

QCoro::Task<Either<Failure, QList<UserSession>>> SettingsRepositoryImpl::getSessions() {
    return attempt(remote_->getSessions());
}

QCoro::Task<> SettingsRepositoryImpl::registerCurrentDevice() {
    return remote_->registerCurrentDevice();
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::revokeDevice(QString id) {
    return attempt(remote_->revokeDevice(std::move(id)));
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::revokeSession(QString id) {
    return attempt(remote_->revokeSession(std::move(id)));
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::revokeAllSessions() {
    return attempt(remote_->revokeAllSessions());
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::changePassword(QString currentPassword,
                                                                             QString newPassword) {
    return attempt(remote_->changePassword(std::move(currentPassword), std::move(newPassword)));
}

QCoro::Task<SettingsRepository::Done> SettingsRepositoryImpl::deleteAccount(QString password) {
    return attempt(remote_->deleteAccount(std::move(password)));
}

QCoro::Task<Either<Failure, QString>> SettingsRepositoryImpl::exportPersonalData() {
    return attempt(remote_->exportPersonalData());
}

// Awaits the answer itself because it has to unpack the Either. An unreachable backend therefore
// looks the same as one without multi-hop, and callers need no error path.
QCoro::Task<bool> SettingsRepositoryImpl::isMultiHopAvailable() {
    const Either<Failure, bool> answer = co_await attempt(remote_->isMultiHopAvailable());
    co_return answer.fold([](const Failure&) { return false; }, [](bool available) { return available; });
}

} // namespace kestrow
