// The local preferences and the account actions of the settings area. Remote operations answer with an
// Either and never throw; the local ones cannot fail in a way the user could act on, except a write.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/Either.h"
#include "features/settings/api/AppSettings.h"
#include "features/settings/api/Device.h"
#include "features/settings/api/UserSession.h"

#include <QList>
#include <QString>
#include <qcorotask.h>
#include <variant>

namespace kestrow {

class SettingsRepository {
public:
    using Done = Either<Failure, std::monostate>;

    virtual ~SettingsRepository() = default;

    // Missing keys and values of another type read as their defaults.
    virtual AppSettings loadLocalSettings() = 0;
    // Writes every preference; a CacheFailure when any write failed.
    virtual QCoro::Task<Done> saveLocalSettings(AppSettings settings) = 0;

    virtual QCoro::Task<Either<Failure, QList<Device>>> getDevices() = 0;
    virtual QCoro::Task<Either<Failure, QList<UserSession>>> getSessions() = 0;
    // Tells the backend about this machine; never fails, since the device list must load without it.
    virtual QCoro::Task<> registerCurrentDevice() = 0;
    virtual QCoro::Task<Done> revokeDevice(QString id) = 0;
    virtual QCoro::Task<Done> revokeSession(QString id) = 0;
    // Ends every session but the one making the call.
    virtual QCoro::Task<Done> revokeAllSessions() = 0;
    virtual QCoro::Task<Done> changePassword(QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<Done> deleteAccount(QString password) = 0;
    // Everything the backend holds about the user, as the text the export screen shows.
    virtual QCoro::Task<Either<Failure, QString>> exportPersonalData() = 0;
    // Whether the backend can route through two servers now; any failure means it cannot.
    virtual QCoro::Task<bool> isMultiHopAvailable() = 0;
};

} // namespace kestrow
