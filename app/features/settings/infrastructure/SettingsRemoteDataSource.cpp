/*
 * Maps the settings operations to HTTP requests made through apiCall, which gets the method, the
 * path, an optional JSON body and the function that turns the answer into the result. Operations
 * that need nothing from the answer pass ignoreAnswer. Registration takes two steps: it gathers
 * this machine's description and fingerprint, then posts them, and it logs errors instead of
 * passing them on.
 */
#include "SettingsRemoteDataSource.h"

#include "core/config/AppVersion.h"
#include "core/device/PlatformWord.h"
#include "core/network/ApiCall.h"
#include "core/network/ApiClient.h"
#include "features/settings/domain/PersonalDataExport.h"
#include "features/settings/infrastructure/DeviceFingerprint.h"
#include "features/settings/infrastructure/SettingsRecords.h"

#include <QDebug>
#include <QUrl>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// A record's id from the backend stays one segment of the path, whatever characters it holds.
QString pathSegment(const QString& id) {
    // An id of a/b?c becomes a%2Fb%3Fc. The encoded bytes are plain ASCII, so fromLatin1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

json registrationBody(const DeviceRegistration& device) {
    // The brace list becomes a JSON object because every element is a pair that starts with a
    // string.
    json body{{"name", device.name.toStdString()},
              {"fingerprint", device.fingerprint.toStdString()},
              {"platform", device.platform.toStdString()}};
    // An absent version is left out of the body rather than sent as null.
    if (device.platformVersion)
        body["platformVersion"] = device.platformVersion->toStdString();
    if (device.appVersion)
        body["appVersion"] = device.appVersion->toStdString();
    return body;
}

} // namespace

// The preference store is held by reference, so it must outlive this object; the client and the
// host are shared.
SettingsRemoteDataSource::SettingsRemoteDataSource(std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<VpnPlatformInterface> host,
                                                   PreferenceStore& preferences, HostFiles hostFiles)
    : api_(std::move(api))
    , host_(std::move(host))
    , preferences_(preferences)
    , hostFiles_(std::move(hostFiles)) {}

// Not a coroutine itself: it hands on apiCall's task, so whatever that throws reaches the awaiting
// caller unchanged.
QCoro::Task<QList<Device>> SettingsRemoteDataSource::getDevices() {
    return apiCall(api_, "GET", QStringLiteral("/devices"), std::nullopt, &devicesFromJson);
}

QCoro::Task<DeviceRegistration> SettingsRemoteDataSource::currentDevice() {
    const HostDescription host = describeHost(hostFiles_);
    const QString version = appVersion();
    // The other values are already in locals when this suspends, and the rest of the body uses no
    // member of this object.
    const QString fingerprint = co_await deviceFingerprint(host_, preferences_);
    // An empty version turns into nullopt here, which makes registrationBody omit "appVersion".
    DeviceRegistration device{.name = host.name,
                              .fingerprint = fingerprint,
                              .platform = QString::fromLatin1(kPlatformWord),
                              .platformVersion = host.platformVersion,
                              .appVersion = version.isEmpty() ? std::nullopt : std::optional(version)};
    co_return device;
}

QCoro::Task<> SettingsRemoteDataSource::registerCurrentDevice() {
    // Copied before the first suspension, so the request after it does not have to read api_ from
    // this object.
    const std::shared_ptr<ApiClient> api = api_;
    // Failure is caught first because it has a message to log; the second handler takes everything
    // else. The task then ends normally, so the log is the one place that tells a failed
    // registration from a successful one.
    try {
        const DeviceRegistration device = co_await currentDevice();
        co_await apiCall(api, "POST", QStringLiteral("/devices"), registrationBody(device), &ignoreAnswer);
    } catch (const Failure& failure) {
        qDebug().noquote() << "[SettingsRemoteDataSource] device not registered:" << failure.message();
    } catch (...) {
        qDebug() << "[SettingsRemoteDataSource] device not registered";
    }
}

QCoro::Task<> SettingsRemoteDataSource::revokeDevice(QString id) {
    return apiCall(api_, "DELETE", QStringLiteral("/devices/") + pathSegment(id), std::nullopt,
                   &ignoreAnswer);
}

// Unlike the device list, a null list is accepted here, because sessionsFromJson reads it as no
// sessions.
QCoro::Task<QList<UserSession>> SettingsRemoteDataSource::getSessions() {
    return apiCall(api_, "GET", QStringLiteral("/sessions"), std::nullopt, &sessionsFromJson);
}

QCoro::Task<> SettingsRemoteDataSource::revokeSession(QString id) {
    return apiCall(api_, "DELETE", QStringLiteral("/sessions/") + pathSegment(id), std::nullopt,
                   &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::revokeAllSessions() {
    return apiCall(api_, "DELETE", QStringLiteral("/sessions/all-except-current"), std::nullopt,
                   &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::changePassword(QString currentPassword, QString newPassword) {
    json body{{"currentPassword", currentPassword.toStdString()}, {"newPassword", newPassword.toStdString()}};
    return apiCall(api_, "POST", QStringLiteral("/users/me/change-password"), std::move(body), &ignoreAnswer);
}

QCoro::Task<> SettingsRemoteDataSource::deleteAccount(QString password) {
    // The password travels in the request's JSON body, which keeps it out of the URL.
    return apiCall(api_, "DELETE", QStringLiteral("/users/me"), json{{"password", password.toStdString()}},
                   &ignoreAnswer);
}

QCoro::Task<QString> SettingsRemoteDataSource::exportPersonalData() {
    return apiCall(api_, "POST", QStringLiteral("/users/me/export-data"), std::nullopt,
                   &personalDataExportText);
}

QCoro::Task<bool> SettingsRemoteDataSource::isMultiHopAvailable() {
    return apiCall(api_, "GET", QStringLiteral("/connections/multihop"), std::nullopt,
                   [](const json& answer) {
                       // For an answer that is not an object both sides become end(), so the
                       // result is false without a lookup. The is_boolean check must precede
                       // get<bool>, which throws on another type: {"available": 1} and
                       // {"available": "true"} both give false.
                       const auto available = answer.is_object() ? answer.find("available") : answer.end();
                       return available != answer.end() && available->is_boolean() && available->get<bool>();
                   });
}

} // namespace kestrow
