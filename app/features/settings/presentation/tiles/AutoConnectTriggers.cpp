/*
 * Holds the auto-connect switches in memory and copies them to the preferences and to the host.
 * The constructor loads them, and a key that was never stored counts as off. A setter changes its
 * own field and calls store(), which emits changed(), writes all the keys and then launches
 * tellHost() with the start-up flag and one combined network flag. The host calls are free
 * functions that own a reference to the platform, so they do not depend on this object while they
 * wait.
 */
#include "features/settings/presentation/tiles/AutoConnectTriggers.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/error/Failure.h"
#include "core/flags/FeatureFlags.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/vpn/api/VpnPlatformInterface.h"

namespace kestrow {

namespace {

// A host without the VPN channel has nothing to tell; any other failure is a fault worth reporting.
QCoro::Task<> tellHost(std::shared_ptr<VpnPlatformInterface> platform, bool boot, bool networkChange) {
    try {
        co_await platform->setAutoConnect(boot, networkChange);
    } catch (const VpnUnavailableException&) {
    }
}

QCoro::Task<> openSettings(std::shared_ptr<VpnPlatformInterface> platform) {
    // A platform that throws VpnUnavailableException ends this quietly; any other exception leaves
    // the coroutine and reaches launch().
    try {
        co_await platform->openVpnSettings();
    } catch (const VpnUnavailableException&) {
    }
}

} // namespace

AutoConnectTriggers::AutoConnectTriggers(PreferenceStore& preferences,
                                         std::shared_ptr<VpnPlatformInterface> platform, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , platform_(std::move(platform))
    , bootOffered_(FeatureFlags::autoConnectOnBoot())
    , networkOffered_(FeatureFlags::smartAutoConnect() || FeatureFlags::autoConnectOnNetworkChange())
    , offered_(FeatureFlags::autoConnectOnBoot() || FeatureFlags::autoConnectOnNetworkChange())
    , boot_(preferences.getBool(kBootKey).value_or(false))
    , wifi_(preferences.getBool(kWifiKey).value_or(false))
    , mobile_(preferences.getBool(kMobileKey).value_or(false)) {}

void AutoConnectTriggers::setBoot(bool enabled) {
    boot_ = enabled;
    store();
}

void AutoConnectTriggers::setWifi(bool enabled) {
    wifi_ = enabled;
    store();
}

void AutoConnectTriggers::setMobile(bool enabled) {
    mobile_ = enabled;
    store();
}

void AutoConnectTriggers::store() {
    emit changed();
    // The switches already moved; a write that fails keeps the choice for this run only, and says so.
    bool written = preferences_.setBool(kBootKey, boot_);
    // Unlike &&, the &= still makes the call after an earlier write failed, so one failure does
    // not hold back the other keys. The result stays true only if all four writes succeed.
    written &= preferences_.setBool(kWifiKey, wifi_);
    written &= preferences_.setBool(kMobileKey, mobile_);
    // Wi-Fi and mobile share this one flag, as they do in the call to the host: Wi-Fi off and
    // mobile on gives true, and only both off gives false.
    written &= preferences_.setBool(kNetworkKey, wifi_ || mobile_);
    if (!written)
        MessageBar::instance().showError(CacheFailure().message());
    launch(tellHost(platform_, boot_, wifi_ || mobile_));
}

void AutoConnectTriggers::openNetworkSettings() {
    launch(openSettings(platform_));
}

} // namespace kestrow
