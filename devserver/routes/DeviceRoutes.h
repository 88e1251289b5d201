// The devices registered to each account. The client registers itself every time it opens its devices
// screen, so a device is known by its fingerprint and registering again refreshes the record in place.
#pragma once

#include "core/Json.h"
#include "core/Persistence.h"
#include "core/Router.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class DeviceRoutes {
public:
    // Told the account and the login session a removed device last registered from, so that the owner of
    // sessions can sign that device out; called outside this group's lock.
    using DeviceRemoved = std::function<void(const std::string& userId, const std::string& sessionId)>;

    DeviceRoutes(Router& router, Persistence& persistence, DeviceRemoved onRemoved = {});
    DeviceRoutes(const DeviceRoutes&) = delete;
    DeviceRoutes& operator=(const DeviceRoutes&) = delete;

    static constexpr std::size_t kMaxDevicesPerAccount = 50;

private:
    struct Device {
        std::string id;
        std::string fingerprint;
        std::optional<std::string> name;
        std::string platform;
        std::optional<std::string> platformVersion;
        std::optional<std::string> appVersion;
        std::optional<std::string> pushToken;
        std::optional<std::string> pushProvider;
        // The login session that registered it last; the device holding the caller's session is "current".
        std::string sessionId;
        int64_t createdAt = 0;
        int64_t lastSeenAt = 0;
    };

    void registerDevice(Call& call);
    void list(Call& call);
    void remove(Call& call);

    static json view(const Device& device, const std::string& callerSession);
    static json stored(const Device& device);
    static Device fromStored(const json& document);
    void load();
    void saveLocked() const;

    Persistence& persistence_;
    DeviceRemoved onRemoved_;
    std::mutex mutex_;
    // Account id → its devices in the order they were first registered.
    std::map<std::string, std::vector<Device>> devices_;
};

} // namespace devserver
