/*
 * Tries three sources in turn, the host, the preference store and a random value, and stores the
 * last so that later calls find it.
 */
#include "DeviceFingerprint.h"

#include "core/storage/PreferenceStore.h"
#include "features/settings/domain/SettingsKeys.h"
#include "features/vpn/api/VpnPlatformInterface.h"

#include <QDebug>
#include <QRandomGenerator>

namespace kestrow {

namespace {

// Each draw from 0 to 15 gives one digit, so 10 becomes a and the length is exactly count.
QString randomHexDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i)
        digits += QString::number(QRandomGenerator::system()->bounded(16), 16);
    return digits;
}

} // namespace

// The preferences are held by reference across the wait, so they must outlive the task; the host
// is kept alive by the shared pointer.
QCoro::Task<QString> deviceFingerprint(std::shared_ptr<VpnPlatformInterface> host,
                                       PreferenceStore& preferences) {
    try {
        if (const std::optional<QString> id = co_await host->getDeviceId())
            co_return *id;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DeviceFingerprint] the host gave no device identifier:" << error.what();
    } catch (...) {
        qDebug() << "[DeviceFingerprint] the host gave no device identifier";
    }
    const QString stored = preferences.getString(SettingsKeys::kDeviceFingerprint).value_or(QString());
    if (!stored.isEmpty())
        co_return stored;
    const QString made = randomHexDigits(32);
    if (!preferences.setString(SettingsKeys::kDeviceFingerprint, made))
        qDebug() << "[DeviceFingerprint] the new fingerprint could not be stored";
    // Returned even when storing failed; a later call then makes a different one.
    co_return made;
}

} // namespace kestrow
