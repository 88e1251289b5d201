#include "core/theme/TextScaleSetting.h"

namespace kestrow {

TextScaleSetting::TextScaleSetting(const QDBusConnection& bus, QObject* parent)
    : PortalSetting(kNamespace, kKey, bus, parent) {}

// The portal sends a double; anything else, or a factor outside the usable range, means no scaling.
void TextScaleSetting::apply(const QVariant& value) {
    double factor = 1.0;
    if (value.metaType() == QMetaType::fromType<double>()) {
        const double asked = value.toDouble();
        if (asked >= kSmallest && asked <= kLargest)
            factor = asked;
    }
    if (qFuzzyCompare(factor, factor_))
        return;
    factor_ = factor;
    emit changed(factor);
}

} // namespace kestrow
