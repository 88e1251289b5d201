/*
 * Reads and writes the connect settings straight through to the store on every call and caches
 * nothing here, so a changed setting counts from the next read. Unset switches read as off, and
 * the results of writes are dropped.
 */
#include "ConnectionPreferences.h"

#include "core/storage/PreferenceStore.h"

#include <QUuid>

namespace kestrow {

ConnectionPreferences::ConnectionPreferences(PreferenceStore& store)
    : store_(store) {}

ConnectionPreferences::Pin ConnectionPreferences::pin() const {
    return Pin{.nodeId = store_.getString(kPinnedNodeIdKey),
               .protocol = store_.getString(kPinnedProtocolKey)};
}

void ConnectionPreferences::savePin(const Pin& pin) {
    if (!pin.nodeId) {
        (void)store_.remove(kPinnedNodeIdKey);
        (void)store_.remove(kPinnedProtocolKey);
        return;
    }
    (void)store_.setString(kPinnedNodeIdKey, *pin.nodeId);
    // A node pinned without a protocol must clear the stored one, or pin() would pair the new node
    // with the protocol of the previous pin.
    if (pin.protocol)
        (void)store_.setString(kPinnedProtocolKey, *pin.protocol);
    else
        (void)store_.remove(kPinnedProtocolKey);
}

std::optional<QString> ConnectionPreferences::preferredProtocol() const {
    return store_.getString(kPreferredProtocolKey);
}

bool ConnectionPreferences::multiHop() const {
    return store_.getBool(kMultiHopKey).value_or(false);
}

QString ConnectionPreferences::deviceId() {
    QString deviceId = store_.getString(kDeviceIdKey).value_or(QString());
    // An id stored as empty counts as missing and is replaced.
    if (deviceId.isEmpty()) {
        deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        (void)store_.setString(kDeviceIdKey, deviceId);
    }
    return deviceId;
}

bool ConnectionPreferences::killSwitch() const {
    return store_.getBool(kKillSwitchKey).value_or(false);
}

QStringList ConnectionPreferences::splitTunnelApps() const {
    // The stored list is left alone while the switch is off, so turning it on again brings the
    // same applications back.
    if (!store_.getBool(kSplitTunnelingKey).value_or(false))
        return {};
    return store_.getStringList(kSplitTunnelAppsKey).value_or(QStringList());
}

} // namespace kestrow
