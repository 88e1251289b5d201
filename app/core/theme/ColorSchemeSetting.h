// The desktop's light or dark preference ("org.freedesktop.appearance" "color-scheme": 1 prefers dark,
// 2 prefers light, 0 states none), followed as the user changes it. Without a portal, without the key, or
// with no preference stated, there is none, and the theme keeps what the desktop's palette says.
#pragma once

#include "core/theme/PortalSetting.h"

#include <optional>

namespace kestrow {

class ColorSchemeSetting : public PortalSetting {
    Q_OBJECT

public:
    static inline const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kKey = QStringLiteral("color-scheme");

    explicit ColorSchemeSetting(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    std::optional<bool> prefersDark() const { return prefersDark_; }

signals:
    void changed();

protected:
    void apply(const QVariant& value) override;

private:
    std::optional<bool> prefersDark_;
};

} // namespace kestrow
