// What the settings, devices and sessions screens show: the preferences, the last fetched devices and
// sessions, and how the last operation went. A value; SettingsCubit replaces it whole.
#pragma once

#include "features/settings/api/AppSettings.h"
#include "features/settings/api/Device.h"
#include "features/settings/api/UserSession.h"

#include <QList>
#include <QString>
#include <optional>

namespace kestrow {

// Progress of the last long operation.
enum class SettingsStatus { Initial, Loading, Loaded, Saving };

struct SettingsState {
    // The fields copyWith replaces; one left empty keeps the old value, except the error, which a new
    // state carries only when it is given.
    struct Changes {
        std::optional<SettingsStatus> status;
        std::optional<AppSettings> settings;
        std::optional<QList<Device>> devices;
        std::optional<QList<UserSession>> sessions;
        std::optional<QString> error;
        std::optional<bool> actionSuccess;
    };

    SettingsStatus status = SettingsStatus::Initial;
    AppSettings settings;
    QList<Device> devices;
    QList<UserSession> sessions;
    // The message of the last failed operation, shown to the user as it is.
    std::optional<QString> error;
    // Set once a removal or a password change has succeeded.
    bool actionSuccess = false;

    SettingsState copyWith(Changes changes) const;

    bool operator==(const SettingsState&) const = default;
};

} // namespace kestrow
