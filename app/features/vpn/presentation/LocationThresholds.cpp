// Latency and load ratings of the server lists.
#include "LocationThresholds.h"

#include <cmath>

namespace kestrow {

namespace {

const QColor kLatencyGreen = QColor::fromRgba(0xFF22C55E);
const QColor kLoadGreen = QColor::fromRgba(0xFF10B981);
const QColor kAmber = QColor::fromRgba(0xFFF59E0B);
const QColor kRed = QColor::fromRgba(0xFFEF4444);

} // namespace

// Limits are inclusive and red is tested first: 119 is green, 120 amber, 249 amber and 250 red.
QColor LocationThresholds::latencyColor(qint64 milliseconds) {
    if (milliseconds >= redLatencyMs)
        return kRed;
    return milliseconds >= amberLatencyMs ? kAmber : kLatencyGreen;
}

// Only a missing value gives the dash; a latency of 0 reads "0 ms".
QString LocationThresholds::latencyText(std::optional<qint64> milliseconds) {
    return milliseconds ? QString::number(*milliseconds) + QStringLiteral(" ms") : QStringLiteral("—");
}

// Inclusive too: 79.9 is still amber although loadText() shows "80%".
QColor LocationThresholds::loadColor(double percent) {
    if (percent >= redLoadPercent)
        return kRed;
    return percent >= amberLoadPercent ? kAmber : kLoadGreen;
}

QString LocationThresholds::loadText(double percent) {
    // Halves round away from zero, so 49.5 reads "50%".
    return QString::number(std::lround(percent)) + QStringLiteral("%");
}

} // namespace kestrow
