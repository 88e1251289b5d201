// The settings repository over the preference store and the backend. Reads guard against values of
// another type; remote calls are wrapped so that a Failure comes back as it was thrown and anything else
// as UnknownFailure.
#pragma once

#include "features/settings/api/SettingsRepository.h"

#include <memory>

namespace kestrow {

class PreferenceStore;
class SettingsRemoteDataSource;

class SettingsRepositoryImpl : public SettingsRepository {
public:
    SettingsRepositoryImpl(std::shared_ptr<SettingsRemoteDataSource> remote, PreferenceStore& preferences);

    AppSettings loadLocalSettings() override;
    // Writes the theme and the four switches, and the network type only when there is one.
    QCoro::Task<Done> saveLocalSettings(AppSettings settings) override;
    QCoro::Task<Either<Failure, QList<Device>>> getDevices() override;
    QCoro::Task<Either<Failure, QList<UserSession>>> getSessions() override;
    QCoro::Task<> registerCurrentDevice() override;
    QCoro::Task<Done> revokeDevice(QString id) override;
    QCoro::Task<Done> revokeSession(QString id) override;
    QCoro::Task<Done> revokeAllSessions() override;
    QCoro::Task<Done> changePassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<Done> deleteAccount(QString password) override;
    QCoro::Task<Either<Failure, QString>> exportPersonalData() override;
    QCoro::Task<bool> isMultiHopAvailable() override;

private:
    std::shared_ptr<SettingsRemoteDataSource> remote_;
    PreferenceStore& preferences_;
};

} // namespace kestrow
