// A settings repository for view-model and screen tests: it answers the remote operations from what the
// test set, like the backend would (a removal takes the record out of what the next fetch lists), and
// records every call so a test can tell what was sent. Local preferences live in memory.
#pragma once

#include "features/settings/api/SettingsRepository.h"

#include <QStringList>
#include <algorithm>

namespace kestrow::testing {

class FakeSettingsRepository : public SettingsRepository {
public:
    QList<Device> devices;
    QList<UserSession> sessions;
    // Set, the operation fails with it instead.
    std::optional<Failure> listFailure;
    std::optional<Failure> revokeFailure;
    std::optional<Failure> passwordFailure;
    std::optional<Failure> exportFailure;
    QString exportText = QStringLiteral("{\n  \"user\": {}\n}");
    bool multiHopAvailable = true;
    AppSettings settings;
    QStringList calls;

    AppSettings loadLocalSettings() override { return settings; }
    QCoro::Task<Done> saveLocalSettings(AppSettings next) override {
        settings = next;
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, QList<Device>>> getDevices() override {
        calls << "getDevices";
        if (listFailure)
            co_return left(*listFailure);
        co_return right(devices);
    }
    QCoro::Task<Either<Failure, QList<UserSession>>> getSessions() override {
        calls << "getSessions";
        if (listFailure)
            co_return left(*listFailure);
        co_return right(sessions);
    }
    QCoro::Task<> registerCurrentDevice() override {
        calls << "registerCurrentDevice";
        co_return;
    }
    QCoro::Task<Done> revokeDevice(QString id) override {
        calls << "revokeDevice " + id;
        co_return removed(devices, [&](const Device& device) { return device.id == id; });
    }
    QCoro::Task<Done> revokeSession(QString id) override {
        calls << "revokeSession " + id;
        co_return removed(sessions, [&](const UserSession& session) { return session.id == id; });
    }
    QCoro::Task<Done> revokeAllSessions() override {
        calls << "revokeAllSessions";
        co_return removed(sessions, [](const UserSession& session) { return !session.isCurrent; });
    }
    QCoro::Task<Done> changePassword(QString current, QString next) override {
        calls << QString("changePassword %1 %2").arg(current, next);
        if (passwordFailure)
            co_return left(*passwordFailure);
        co_return right(std::monostate());
    }
    QCoro::Task<Done> deleteAccount(QString password) override {
        calls << "deleteAccount " + password;
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, QString>> exportPersonalData() override {
        calls << "exportPersonalData";
        if (exportFailure)
            co_return left(*exportFailure);
        co_return right(exportText);
    }
    QCoro::Task<bool> isMultiHopAvailable() override {
        calls << "isMultiHopAvailable";
        co_return multiHopAvailable;
    }

private:
    template <typename Entry, typename Match>
    Done removed(QList<Entry>& entries, Match match) {
        if (revokeFailure)
            return left(*revokeFailure);
        entries.removeIf(match);
        return right(std::monostate());
    }
};

} // namespace kestrow::testing
