#include "SettingsRemoteDataSource.h"

#include "core/config/AppVersion.h"
#include "core/device/PlatformWord.h"
#include "core/network/ApiClient.h"
#include "features/settings/infrastructure/DeviceFingerprint.h"
#include "features/settings/infrastructure/SettingsRecords.h"

#include <QDebug>
#include <type_traits>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

void ignoreAnswer(const json&) {}

// One call inside the guard every call shares: whatever goes wrong, sending it or reading its answer with
// decode, is thrown on as the Failure the user sees. The frame holds the client until the call is over.
template <typename Decode>
QCoro::Task<std::invoke_result_t<Decode, const json&>> call(std::shared_ptr<ApiClient> api, QByteArray method,
                                                            QString path, std::optional<json> body,
                                                            Decode decode) {
    try {
        HttpClient& client = api->client();
        const HttpResponse response = co_await client.send(client.prepare(method, path, std::move(body)));
        co_return decode(response.data);
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

json registrationBody(const DeviceRegistration& device) {
    json body{{"name", device.name.toStdString()},
              {"fingerprint", device.fingerprint.toStdString()},
              {"platform", device.platform.toStdString()}};
    if (device.platformVersion)
        body["platformVersion"] = device.platformVersion->toStdString();
    if (device.appVersion)
        body["appVersion"] = device.appVersion->toStdString();
    return body;
}

} // namespace

SettingsRemoteDataSource::SettingsRemoteDataSource(std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<VpnPlatformInterface> host,
                                                   PreferenceStore& preferences, HostFiles hostFiles)
    : api_(std::move(api))
    , host_(std::move(host))
    , preferences_(preferences)
    , hostFiles_(std::move(hostFiles)) {}

QCoro::Task<QList<Device>> SettingsRemoteDataSource::getDevices() {
    return call(api_, "GET", QStringLiteral("/devices"), std::nullopt, &devicesFromJson);
}

QCoro::Task<DeviceRegistration> SettingsRemoteDataSource::currentDevice() {
    const HostDescription host = describeHost(hostFiles_);
    const QString version = appVersion();
    const QString fingerprint = co_await deviceFingerprint(host_, preferences_);
    DeviceRegistration device{.name = host.name,
                              .fingerprint = fingerprint,
                              .platform = QString::fromLatin1(kPlatformWord),
                              .platformVersion = host.platformVersion,
                              .appVersion = version.isEmpty() ? std::nullopt : std::optional(version)};
    co_return device;
}

QCoro::Task<> SettingsRemoteDataSource::registerCurrentDevice() {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        const DeviceRegistration device = co_await currentDevice();
        co_await call(api, "POST", QStringLiteral("/devices"), registrationBody(device), &ignoreAnswer);
    } catch (const Failure& failure) {
        qDebug().noquote() << "[SettingsRemoteDataSource] device not registered:" << failure.message();
    } catch (...) {
        qDebug() << "[SettingsRemoteDataSource] device not registered";
    }
}

QCoro::Task<> SettingsRemoteDataSource::revokeDevice(QString id) {
    return call(api_, "DELETE", QStringLiteral("/devices/") + id, std::nullopt, &ignoreAnswer);
}

QCoro::Task<QList<UserSession>> SettingsRemoteDataSource::getSessions() {
    return call(api_, "GET", QStringLiteral("/sessions"), std::nullopt, &sessionsFromJson);
}

QCoro::Task<> SettingsRemoteDataSource::revokeSession(QString id) {
    return call(api_, "DELETE", QStringLiteral("/sessions/") + id, std::nullopt, &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::revokeAllSessions() {
    return call(api_, "DELETE", QStringLiteral("/sessions/all-except-current"), std::nullopt, &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::changePassword(QString currentPassword, QString newPassword) {
    json body{{"currentPassword", currentPassword.toStdString()}, {"newPassword", newPassword.toStdString()}};
    return call(api_, "POST", QStringLiteral("/users/me/change-password"), std::move(body), &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::deleteAccount(QString password) {
    return call(api_, "DELETE", QStringLiteral("/users/me"), json{{"password", password.toStdString()}},
                &ignoreAnswer);
}

} // namespace kestrow
