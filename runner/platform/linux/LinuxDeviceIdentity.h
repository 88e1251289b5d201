// The device identity on Linux: /etc/machine-id.
#pragma once

#include "MachineId.h"
#include "platform/DeviceIdentity.h"

namespace kestrow::runner {

class LinuxDeviceIdentity final : public DeviceIdentity {
public:
    std::optional<QString> hardwareUuid() const override { return machineUuid(); }
};

} // namespace kestrow::runner
