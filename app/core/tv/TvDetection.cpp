/*
 * Turns the device's list of system features into one process-wide flag that isTV() reads back.
 */
#include "TvDetection.h"

namespace kestrow {

namespace {

bool tvFlag = false;

bool isTelevisionFeature(const QString& feature) {
    static const QStringList television = {
        QStringLiteral("android.software.leanback"),
        QStringLiteral("android.software.leanback_only"),
        QStringLiteral("android.hardware.type.television"),
    };
    return television.contains(feature) || feature.startsWith(QStringLiteral("amazon.hardware.fire_tv"));
}

} // namespace

bool isTV() {
    return tvFlag;
}

void detectTV(const SystemFeatureQuery& querySystemFeatures) {
    const auto features = querySystemFeatures();
    if (!features)
        return;
    // Assigned, not just raised: a later answer without a television feature, even an empty list,
    // puts the flag back to false.
    tvFlag = std::any_of(features->cbegin(), features->cend(), isTelevisionFeature);
}

} // namespace kestrow
