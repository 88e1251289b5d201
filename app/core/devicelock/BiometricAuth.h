// The device lock on Linux: the device owner proves who they are to polkit, with their own password
// (the action's auth_self rule) or whatever the desktop's authentication agent offers, such as a
// fingerprint. The question goes out over the system bus and never blocks the event loop.
#pragma once

#include "core/devicelock/DeviceLock.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kestrow {

class PreferenceStore;

class BiometricAuth : public DeviceLock {
public:
    // Installed by packaging/dev.kestrow.vpn.policy.
    static inline const QString kActionId = QStringLiteral("dev.kestrow.vpn.unlock");
    static inline const QString kEnabledKey = QStringLiteral("biometric_enabled");

    explicit BiometricAuth(PreferenceStore& preferences);

    // Whether polkit is reachable on the system bus and knows the unlock action; any error gives false.
    QCoro::Task<bool> isAvailable();
    bool isEnabled() const override;
    // False when the preference file could not be written.
    bool setEnabled(bool value);
    QCoro::Task<bool> authenticate() override;
    void cancelAuthentication() override;

private:
    enum class Interaction { None, Allowed };
    // polkit's answer, or nothing when the question could not be asked or answered.
    struct Answer {
        bool authorized = false;
    };
    QCoro::Task<std::optional<Answer>> check(Interaction interaction);

    PreferenceStore& preferences_;
    // Shared with the checks in flight, which may end after this object.
    std::shared_ptr<QStringList> openChecks_ = std::make_shared<QStringList>();
};

} // namespace kestrow
