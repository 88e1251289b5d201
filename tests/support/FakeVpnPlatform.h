// The VPN host as the settings screens see it: the installed applications it lists, and a record of what
// it was told. Like the real channel without a host, `unavailable` makes every call throw
// VpnUnavailableException; `refusing` makes them fail the way a host's error reply does.
#pragma once

#include "features/vpn/api/VpnPlatformInterface.h"

#include <QStringList>
#include <stdexcept>

namespace kestrow::testing {

class FakeVpnPlatform : public VpnPlatformInterface {
public:
    QList<VpnInstalledApp> installed;
    bool unavailable = false;
    bool refusing = false;
    QStringList calls;

    QCoro::Task<bool> prepare() override {
        answer("prepare");
        co_return true;
    }
    QCoro::Task<> connect(QString, QString serverName) override { co_return answer("connect " + serverName); }
    QCoro::Task<> switchServer(QString, QString serverName) override {
        co_return answer("switchServer " + serverName);
    }
    QCoro::Task<> disconnect() override { co_return answer("disconnect"); }
    QCoro::Task<bool> isRunning() override {
        answer("isRunning");
        co_return false;
    }
    QCoro::Task<> setKillSwitch(bool enabled) override {
        co_return answer(QString("setKillSwitch %1").arg(enabled));
    }
    QCoro::Task<> setSplitTunneling(QStringList apps) override {
        co_return answer("setSplitTunneling " + apps.join(','));
    }
    QCoro::Task<> setAutoConnect(bool boot, bool networkChange) override {
        co_return answer(QString("setAutoConnect %1 %2").arg(boot).arg(networkChange));
    }
    QCoro::Task<QList<VpnInstalledApp>> getInstalledApps() override {
        answer("getInstalledApps");
        co_return installed;
    }
    QCoro::Task<> openVpnSettings() override { co_return answer("openVpnSettings"); }
    QCoro::Task<> requestDisableBatteryOptimization() override {
        co_return answer("requestDisableBatteryOptimization");
    }
    QCoro::Task<bool> isIgnoringBatteryOptimizations() override {
        answer("isIgnoringBatteryOptimizations");
        co_return true;
    }
    QCoro::Task<std::optional<QString>> getDeviceId() override {
        answer("getDeviceId");
        co_return std::nullopt;
    }

private:
    void answer(const QString& call) {
        calls << call;
        if (unavailable)
            throw VpnUnavailableException();
        if (refusing)
            throw std::runtime_error("the host refused");
    }
};

} // namespace kestrow::testing
