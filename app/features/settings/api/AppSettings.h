// The user's local preferences, as the settings screens show them and the store keeps them. A value;
// only copyWith makes a changed one.
#pragma once

#include "core/theme/ThemeCubit.h"

#include <QString>
#include <optional>

namespace kestrow {

struct AppSettings {
    // The fields copyWith replaces; one left empty keeps the old value.
    struct Changes {
        std::optional<ThemeCubit::Mode> themeMode;
        std::optional<bool> killSwitchEnabled;
        std::optional<bool> splitTunnelingEnabled;
        std::optional<bool> autoConnectEnabled;
        std::optional<bool> notificationsEnabled;
    };

    ThemeCubit::Mode themeMode = ThemeCubit::Mode::System;
    bool killSwitchEnabled = false;
    bool splitTunnelingEnabled = false;
    bool autoConnectEnabled = false;
    bool notificationsEnabled = true;
    // Loaded and written back as it was; nothing here changes it.
    std::optional<QString> autoConnectNetworkType;

    AppSettings copyWith(Changes changes) const {
        AppSettings next = *this;
        next.themeMode = changes.themeMode.value_or(themeMode);
        next.killSwitchEnabled = changes.killSwitchEnabled.value_or(killSwitchEnabled);
        next.splitTunnelingEnabled = changes.splitTunnelingEnabled.value_or(splitTunnelingEnabled);
        next.autoConnectEnabled = changes.autoConnectEnabled.value_or(autoConnectEnabled);
        next.notificationsEnabled = changes.notificationsEnabled.value_or(notificationsEnabled);
        return next;
    }

    bool operator==(const AppSettings&) const = default;
};

} // namespace kestrow
