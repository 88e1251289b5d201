#include "core/theme/ReduceMotionSetting.h"

namespace kestrow {

ReduceMotionSetting::ReduceMotionSetting(const QDBusConnection& bus, QObject* parent)
    : PortalSetting(kNamespace, kKey, bus, parent) {}

// Anything but a Boolean counts as no setting: motion stays on.
void ReduceMotionSetting::apply(const QVariant& value) {
    const bool reduce = value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    emit changed(reduce);
}

} // namespace kestrow
