// The machine's identity as the VPN host reports it to App: a hardware UUID that stays with the machine.
#pragma once

#include <QString>
#include <optional>

namespace kestrow::runner {

class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;

    // Upper-case 8-4-4-4-12; nothing when the system does not tell.
    virtual std::optional<QString> hardwareUuid() const = 0;
};

} // namespace kestrow::runner
