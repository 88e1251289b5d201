// The desktop's text-scaling factor ("org.gnome.desktop.interface" "text-scaling-factor"), by which every
// text size of the interface is multiplied, followed as the user changes it. Without a portal, without the
// key, or with a value that is no usable factor, texts keep their own size.
#pragma once

#include "core/theme/PortalSetting.h"

namespace kestrow {

class TextScaleSetting : public PortalSetting {
    Q_OBJECT

public:
    static inline const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kKey = QStringLiteral("text-scaling-factor");
    // The desktops' own settings offer factors in this range; anything outside is taken as a mistake
    // rather than as texts too small to read or too large to fit a single word into a button.
    static constexpr double kSmallest = 0.5;
    static constexpr double kLargest = 3.0;

    explicit TextScaleSetting(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);

    double factor() const { return factor_; }

signals:
    void changed(double factor);

protected:
    void apply(const QVariant& value) override;

private:
    double factor_ = 1.0;
};

} // namespace kestrow
