#include "core/theme/ColorSchemeSetting.h"

namespace kestrow {

ColorSchemeSetting::ColorSchemeSetting(const QDBusConnection& bus, QObject* parent)
    : PortalSetting(kNamespace, kKey, bus, parent) {}

// The portal sends an unsigned 32-bit number; anything else, like an unknown number, states no preference.
void ColorSchemeSetting::apply(const QVariant& value) {
    std::optional<bool> preference;
    if (value.metaType() == QMetaType::fromType<uint>() || value.metaType() == QMetaType::fromType<int>()) {
        const qlonglong scheme = value.toLongLong();
        if (scheme == 1 || scheme == 2)
            preference = scheme == 1;
    }
    if (preference == prefersDark_)
        return;
    prefersDark_ = preference;
    emit changed();
}

} // namespace kestrow
