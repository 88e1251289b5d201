// The desktop's reduce-motion setting, as the XDG desktop portal reports it: animations switched off
// ("org.gnome.desktop.interface" "enable-animations" false) mean reduce motion. The portal is asked once
// without waiting and then followed as the setting changes. Without a portal, or without the key, motion
// stays on.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace kestrow {

class ReduceMotionSetting : public QObject {
    Q_OBJECT

public:
    static inline const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kKey = QStringLiteral("enable-animations");

    explicit ReduceMotionSetting(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }

signals:
    void changed(bool reduceMotion);

private slots:
    void onSettingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);

private:
    void apply(const QVariant& value);

    bool reduceMotion_ = false;
    // A change announced while the first answer was on its way is newer than that answer.
    bool announced_ = false;
};

} // namespace kestrow
