#include "core/theme/ReduceMotionSetting.h"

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
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

ReduceMotionSetting::ReduceMotionSetting(const QDBusConnection& bus, QObject* parent)
    : QObject(parent) {
    if (!bus.isConnected())
        return;
    QDBusConnection connection = bus;
    // The bus finds the slot's argument types by their names, which a variant has only once registered.
    qRegisterMetaType<QDBusVariant>();
    if (!connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qInfo().noquote() << "[ReduceMotionSetting] cannot follow the desktop setting:"
                          << connection.lastError().message();
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            qInfo().noquote() << "[ReduceMotionSetting] no desktop setting:" << reply.error().name();
            return;
        }
        if (!announced_)
            apply(reply.value().variant());
    });
}

void ReduceMotionSetting::onSettingChanged(const QString& settingNamespace, const QString& key,
                                           const QDBusVariant& value) {
    if (settingNamespace != kNamespace || key != kKey)
        return;
    announced_ = true;
    apply(value.variant());
}

// Anything but a Boolean counts as no setting: motion stays on.
void ReduceMotionSetting::apply(const QVariant& value) {
    const QVariant setting = unwrapped(value);
    const bool reduce = setting.metaType() == QMetaType::fromType<bool>() && !setting.toBool();
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    emit changed(reduce);
}

} // namespace kestrow
