// The controller of the settings, devices, sessions and change-password screens: the local preferences
// and the account actions. One is made for each screen and lives as long as it; a change reaches other
// screens only through the preference store or the backend.
//
// Changes of the preferences (the switches and the theme) run one after another: each starts from the
// settings the previous one left, so overlapping changes never undo each other.
#pragma once

#include "features/settings/application/SettingsState.h"

#include <QObject>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class AuthRepository;
class SettingsRepository;
template <typename T>
class SharedResult;

class SettingsCubit : public QObject {
    Q_OBJECT
public:
    SettingsCubit(std::shared_ptr<SettingsRepository> repository, std::shared_ptr<AuthRepository> auth,
                  std::shared_ptr<ThemeCubit> theme, QObject* parent = nullptr);

    const SettingsState& state() const { return state_; }

    // Each handler starts at once and may be left to run: the returned task only tells a caller that
    // wants to wait when it is done. None of them throws.

    // Reads the preferences from the store.
    void load();
    // Each writes all preferences with the one switch changed and then shows them; a failed write shows
    // nothing new.
    QCoro::Task<> toggleKillSwitch(bool enabled);
    QCoro::Task<> toggleSplitTunneling(bool enabled);
    QCoro::Task<> toggleAutoConnect(bool enabled);
    QCoro::Task<> toggleNotifications(bool enabled);
    // Applies the theme at once through ThemeCubit, then writes all preferences.
    QCoro::Task<> updateTheme(ThemeCubit::Mode mode);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // True once the account is gone and the user signed out; the caller then leaves for sign-in.
    QCoro::Task<bool> deleteAccount(QString password);
    QCoro::Task<> logoutUser();
    // Registers this machine first; the list is fetched whether or not that worked.
    QCoro::Task<> loadDevices();
    QCoro::Task<> loadSessions();
    // A removal edits the list shown instead of fetching it again.
    QCoro::Task<> revokeDevice(QString id);
    QCoro::Task<> revokeSession(QString id);
    // Keeps only the current session in the list.
    QCoro::Task<> revokeAllSessions();

signals:
    void stateChanged(const kestrow::SettingsState& state);

private:
    void emitState(SettingsState next);
    // Waits for the change before it, then writes the settings it left with changes applied.
    QCoro::Task<> changeSettings(AppSettings::Changes changes);

    std::shared_ptr<SettingsRepository> repository_;
    std::shared_ptr<AuthRepository> auth_;
    std::shared_ptr<ThemeCubit> theme_;
    SettingsState state_;
    // Set when the latest preference change has finished.
    std::shared_ptr<SharedResult<bool>> lastChange_;
};

} // namespace kestrow
