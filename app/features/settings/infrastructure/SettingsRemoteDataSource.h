// The backend's device, session and account endpoints of the settings area, called through the
// ApiClient's main client. Each call throws the Failure ApiClient::mapError makes of any error, an answer
// of the wrong shape included, unless it says otherwise.
#pragma once

#include "features/settings/api/Device.h"
#include "features/settings/api/UserSession.h"
#include "features/settings/domain/DeviceRegistration.h"
#include "features/settings/infrastructure/HostDescription.h"

#include <QList>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;
class PreferenceStore;
class VpnPlatformInterface;

class SettingsRemoteDataSource {
public:
    // host gives the machine's identifier; preferences keep the fallback one.
    SettingsRemoteDataSource(std::shared_ptr<ApiClient> api, std::shared_ptr<VpnPlatformInterface> host,
                             PreferenceStore& preferences, HostFiles hostFiles = {});

    // GET /devices.
    QCoro::Task<QList<Device>> getDevices();
    // What this machine registers as. Never throws.
    QCoro::Task<DeviceRegistration> currentDevice();
    // POST /devices with currentDevice(). Never throws: a device that could not register is still listed
    // with the others.
    QCoro::Task<> registerCurrentDevice();
    // DELETE /devices/<id>.
    QCoro::Task<> revokeDevice(QString id);
    // GET /sessions.
    QCoro::Task<QList<UserSession>> getSessions();
    // DELETE /sessions/<id>.
    QCoro::Task<> revokeSession(QString id);
    // DELETE /sessions/all-except-current.
    QCoro::Task<> revokeAllSessions();
    // POST /users/me/change-password {"currentPassword", "newPassword"}.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // DELETE /users/me {"password"}.
    QCoro::Task<> deleteAccount(QString password);
    // POST /users/me/export-data, answered as personalDataExportText shows it.
    QCoro::Task<QString> exportPersonalData();
    // Only an "available" of exactly true counts.
    QCoro::Task<bool> isMultiHopAvailable();

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<VpnPlatformInterface> host_;
    PreferenceStore& preferences_;
    HostFiles hostFiles_;
};

} // namespace kestrow
