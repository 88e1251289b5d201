/*
 * Builds the next state field by field, taking each given change and otherwise the current value.
 */
#include "SettingsState.h"

namespace kestrow {

SettingsState SettingsState::copyWith(Changes changes) const {
    SettingsState next;
    next.status = changes.status.value_or(status);
    next.settings = changes.settings ? std::move(*changes.settings) : settings;
    next.devices = changes.devices ? std::move(*changes.devices) : devices;
    next.sessions = changes.sessions ? std::move(*changes.sessions) : sessions;
    // No fallback to the old error here, so the next state made without one clears the message.
    next.error = std::move(changes.error);
    next.actionSuccess = changes.actionSuccess.value_or(actionSuccess);
    return next;
}

} // namespace kestrow
