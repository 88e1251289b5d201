// What this machine tells the backend when it registers itself. Linux has no push token, so a
// registration never carries one.
#pragma once

#include <QString>
#include <optional>

namespace kestrow {

struct DeviceRegistration {
    QString name;
    QString fingerprint;
    // The platform word the backend knows this system by.
    QString platform;
    std::optional<QString> platformVersion;
    std::optional<QString> appVersion;

    bool operator==(const DeviceRegistration&) const = default;
};

} // namespace kestrow
