// The latency and load figures of the server lists with the colours that rate them: green is good, amber
// is usable, red is poor.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace kestrow {

class LocationThresholds {
public:
    static constexpr qint64 amberLatencyMs = 120;
    static constexpr qint64 redLatencyMs = 250;
    static constexpr double amberLoadPercent = 50;
    static constexpr double redLoadPercent = 80;

    static QColor latencyColor(qint64 milliseconds);
    // "42 ms", or "—" when there is no latency to show.
    static QString latencyText(std::optional<qint64> milliseconds);

    // Rated on the exact share, not the rounded one shown: 49.9 % reads "50%" and is still green.
    static QColor loadColor(double percent);
    // The rounded share followed by "%".
    static QString loadText(double percent);
};

} // namespace kestrow
