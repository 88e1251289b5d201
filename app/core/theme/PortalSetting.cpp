/*
 * Follows one desktop setting over D-Bus: it subscribes to changes, then asks for the current
 * value without blocking. Both paths unwrap the value and hand it to the subclass through apply.
 * Once a change has been announced, a late reply to the first read is ignored, so an older value
 * cannot replace a newer one.
 */
#include "core/theme/PortalSetting.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace kestrow {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Read wraps the value in one variant more than its signature says; newer portals and other
// implementations do not. Both are accepted.
QVariant unwrapped(QVariant value) {
    // The loop removes any number of wrappers, including none.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalSetting::PortalSetting(QString settingNamespace, QString key, const QDBusConnection& bus,
                             QObject* parent)
    : QObject(parent)
    , namespace_(std::move(settingNamespace))
    , key_(std::move(key)) {
    // Without a bus apply is never called, and the subclass keeps its initial state.
    if (!bus.isConnected())
        return;
    QDBusConnection connection = bus;
    // The bus finds the slot's argument types by their names, which a variant has only once registered.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before reading leaves no gap in which a change could be missed. The slot is
    // found by its text signature, so it must match the declaration. A failure here does not
    // prevent the read.
    if (!connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qInfo().noquote() << "[PortalSetting] cannot follow" << key_ << connection.lastError().message();
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << namespace_ << key_;
    // The watcher is a child of this object, so destroying the setting also drops the pending
    // callback.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            qInfo().noquote() << "[PortalSetting] no desktop setting" << key_ << reply.error().name();
            return;
        }
        if (!announced_)
            apply(unwrapped(reply.value().variant()));
    });
}

void PortalSetting::onSettingChanged(const QString& settingNamespace, const QString& key,
                                     const QDBusVariant& value) {
    // The portal sends this signal for all its settings, so others are filtered out before the
    // flag is set.
    if (settingNamespace != namespace_ || key != key_)
        return;
    announced_ = true;
    apply(unwrapped(value.variant()));
}

} // namespace kestrow
