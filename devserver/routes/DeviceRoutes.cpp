// GET and POST /devices, DELETE /devices/<id>: the devices of the signed-in account.
#include "DeviceRoutes.h"

#include "BodyText.h"
#include "core/Clock.h"
#include "core/Crypto.h"

#include <algorithm>
#include <iostream>

namespace devserver {

namespace {
constexpr const char* kPart = "devices";

// An unset value leaves the member out altogether instead of writing null.
void putOptional(json& object, const char* member, const std::optional<std::string>& value) {
    if (value)
        object[member] = *value;
}

// A missing member and one that is not text both read as unset, without an exception, so an odd
// optional field does not spoil the stored device.
std::optional<std::string> readOptional(const json& object, const char* member) {
    if (object.contains(member) && object[member].is_string())
        return object[member].get<std::string>();
    return std::nullopt;
}
} // namespace

DeviceRoutes::DeviceRoutes(Router& router, Persistence& persistence, DeviceRemoved onRemoved)
    : persistence_(persistence)
    , onRemoved_(std::move(onRemoved)) {
    // Done before the routes exist, so no request can see the devices half loaded, and no lock is
    // taken.
    load();
    router.authorisedRoute("GET", "/api/v1/devices", [this](Call& call) { list(call); });
    router.authorisedRoute("POST", "/api/v1/devices", [this](Call& call) { registerDevice(call); });
    router.authorisedRoute("DELETE", "/api/v1/devices/([^/]+)", [this](Call& call) { remove(call); });
}

// Creates a device or refreshes the one with the same fingerprint within the account. All fields
// are checked before the lock is taken and before anything is changed, so a refused request alters
// no device.
void DeviceRoutes::registerDevice(Call& call) {
    // The client always sends these three; the rest only when it knows them.
    const std::string fingerprint = requiredText(call, "fingerprint", 200);
    // A computer may have no name to show; the list then answers null and the client labels it.
    std::optional<std::string> name = trimmed(call.text("name"));
    // A name of nothing but blanks is trimmed to empty and treated as no name.
    if (name->empty())
        name.reset();
    else
        checkLength(*name, "name", 200);
    const std::string platform = requiredText(call, "platform", 40);
    const auto platformVersion = optionalText(call, "platformVersion", 200);
    const auto appVersion = optionalText(call, "appVersion", 100);
    const auto pushToken = optionalText(call, "pushToken", 4096);
    const auto pushProvider = optionalText(call, "pushProvider", 40);
    // Either both are given or neither; one without the other is refused.
    if (pushToken.has_value() != pushProvider.has_value())
        throw BadRequest{"\"pushToken\" and \"pushProvider\" go together"};

    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    auto& devices = devices_[call.userId];
    auto existing = std::find_if(devices.begin(), devices.end(),
                                 [&](const Device& device) { return device.fingerprint == fingerprint; });
    const bool created = existing == devices.end();
    // The limit applies to new devices only: an account that is full can still register a known
    // fingerprint again.
    if (created && devices.size() >= kMaxDevicesPerAccount)
        throw BadRequest{"This account has " + std::to_string(kMaxDevicesPerAccount) +
                         " devices registered; remove one first"};

    // A login session runs on one device: registering from it makes this device the session's one.
    for (Device& other : devices) {
        // Clears the session from this device too if it had it; it is set again further down. The
        // result is that at most one device in the account holds a given session, which remove()
        // and isCurrent depend on.
        if (other.sessionId == call.sessionId)
            other.sessionId.clear();
    }
    if (created) {
        Device device;
        device.id = randomUuid();
        device.fingerprint = fingerprint;
        device.createdAt = now;
        devices.push_back(std::move(device));
        // Adding to the vector may move its elements and invalidates the old end iterator, so
        // existing has to be pointed at the new last element before it is used.
        existing = devices.end() - 1;
    }
    Device& device = *existing;
    // From here new and known devices are treated alike. Optional fields are overwritten even when
    // absent, so a version left out of this request is forgotten; the id, fingerprint and
    // createdAt of a known device stay.
    device.name = name;
    device.platform = platform;
    device.platformVersion = platformVersion;
    device.appVersion = appVersion;
    // A registration without a push token means the device has none (any more).
    device.pushToken = pushToken;
    device.pushProvider = pushProvider;
    device.sessionId = call.sessionId;
    device.lastSeenAt = now;
    saveLocked();
    // 201 for a new device, 200 for a refreshed one.
    call.reply(view(device, call.sessionId), created ? 201 : 200);
}

void DeviceRoutes::list(Call& call) {
    json list = json::array();
    std::lock_guard lock(mutex_);
    // Uses find() because indexing the map would add an empty entry for an account that has no
    // devices. Such an account gets an empty list.
    if (auto found = devices_.find(call.userId); found != devices_.end()) {
        for (const Device& device : found->second)
            list.push_back(view(device, call.sessionId));
    }
    call.reply(list);
}

// Works in two steps: the device is erased and saved under the lock, then the callback is told
// which session it had. An id belonging to another account gives the same 404 as an unknown one.
void DeviceRoutes::remove(Call& call) {
    const std::string id = call.capture(1);
    std::string sessionId;
    {
        std::lock_guard lock(mutex_);
        auto found = devices_.find(call.userId);
        if (found == devices_.end()) {
            call.fail(404, "Device not found");
            return;
        }
        auto& devices = found->second;
        auto device =
            std::find_if(devices.begin(), devices.end(), [&](const Device& each) { return each.id == id; });
        if (device == devices.end()) {
            call.fail(404, "Device not found");
            return;
        }
        // Copied out before the erase destroys the device, as the callback needs it after the lock
        // is released.
        sessionId = device->sessionId;
        devices.erase(device);
        // An account without devices is dropped from the map, so that it does not linger in the
        // saved document.
        if (devices.empty())
            devices_.erase(found);
        saveLocked();
    }
    // Called outside the lock, so the callback may take locks of its own or come back to this
    // class without a deadlock. It is skipped when none was given or when the device's session had
    // passed to another device.
    if (onRemoved_ && !sessionId.empty())
        onRemoved_(call.userId, sessionId);
    call.reply(json{{"message", "Device removed"}});
}

// What the client sees: the fingerprint, push token and session id are left out. An unnamed device
// has a null name, while an unset version is omitted.
json DeviceRoutes::view(const Device& device, const std::string& callerSession) {
    json out{{"id", device.id}, {"name", nullptr}, {"platform", device.platform}};
    if (device.name)
        out["name"] = *device.name;
    putOptional(out, "platformVersion", device.platformVersion);
    putOptional(out, "appVersion", device.appVersion);
    // The check for an empty caller session matters because devices that lost their session hold
    // an empty one, and two empty strings would otherwise count as a match.
    out["isCurrent"] = !callerSession.empty() && device.sessionId == callerSession;
    out["createdAt"] = isoTime(device.createdAt);
    out["lastSeenAt"] = isoTime(device.lastSeenAt);
    return out;
}

// The full record for storage, with times as raw milliseconds. It must stay in step with
// fromStored(), which reads the same member names.
json DeviceRoutes::stored(const Device& device) {
    json out{{"id", device.id}, {"fingerprint", device.fingerprint}, {"platform", device.platform}};
    putOptional(out, "name", device.name);
    putOptional(out, "platformVersion", device.platformVersion);
    putOptional(out, "appVersion", device.appVersion);
    putOptional(out, "pushToken", device.pushToken);
    putOptional(out, "pushProvider", device.pushProvider);
    out["sessionId"] = device.sessionId;
    out["createdAt"] = device.createdAt;
    out["lastSeenAt"] = device.lastSeenAt;
    return out;
}

// The members read with at() are required and throw when missing or of the wrong type, which
// load() catches. The others fall back to unset, or to an empty session.
DeviceRoutes::Device DeviceRoutes::fromStored(const json& document) {
    Device device;
    device.id = document.at("id").get<std::string>();
    device.fingerprint = document.at("fingerprint").get<std::string>();
    device.name = readOptional(document, "name");
    device.platform = document.at("platform").get<std::string>();
    device.platformVersion = readOptional(document, "platformVersion");
    device.appVersion = readOptional(document, "appVersion");
    device.pushToken = readOptional(document, "pushToken");
    device.pushProvider = readOptional(document, "pushProvider");
    device.sessionId = document.value("sessionId", "");
    device.createdAt = document.at("createdAt").get<int64_t>();
    device.lastSeenAt = document.at("lastSeenAt").get<int64_t>();
    return device;
}

void DeviceRoutes::load() {
    const json document = persistence_.load(kPart);
    if (document.is_null())
        return;
    // One try spans all accounts, so a single unreadable device discards everything, including the
    // devices already read, which the handler clears.
    try {
        for (const auto& [userId, devices] : document.at("accounts").items()) {
            for (const json& device : devices)
                devices_[userId].push_back(fromStored(device));
        }
    } catch (const json::exception& error) {
        // A hand-edited or truncated file should not keep the server from starting.
        std::cerr << "devices: ignoring the stored devices, they cannot be read: " << error.what() << "\n";
        devices_.clear();
    }
}

// The caller must hold mutex_. Every account is written each time, as an object keyed by user id,
// the layout load() walks through.
void DeviceRoutes::saveLocked() const {
    json accounts = json::object();
    for (const auto& [userId, devices] : devices_) {
        json list = json::array();
        for (const Device& device : devices)
            list.push_back(stored(device));
        accounts[userId] = std::move(list);
    }
    persistence_.save(kPart, json{{"accounts", std::move(accounts)}});
}

} // namespace devserver
