// The desktop's reduce-motion setting: animations switched off ("org.gnome.desktop.interface"
// "enable-animations" false) mean reduce motion. Without a portal, or without the key, motion stays on.
#pragma once

#include "core/theme/PortalSetting.h"

namespace kestrow {

class ReduceMotionSetting : public PortalSetting {
    Q_OBJECT

public:
    static inline const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kKey = QStringLiteral("enable-animations");

    explicit ReduceMotionSetting(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }

signals:
    void changed(bool reduceMotion);

protected:
    void apply(const QVariant& value) override;

private:
    bool reduceMotion_ = false;
};

} // namespace kestrow
