// Texts of the statistics row and of the connection timer.
#include "HomeStatistics.h"

#include <algorithm>

namespace kestrow {

namespace {

// Downloaded bytes at which the wave reaches its full height.
constexpr double kFullWaveBytes = 2'000'000;

QString twoDigits(qint64 value) {
    // Two is a minimum width: 5 gives "05", while 123 hours stay "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

HomeStatistics::HomeStatistics(const ConnectionState& state) {
    const std::optional<ActiveConnection>& connection = state.connection();
    // Returning here leaves the members at their defaults, dashes and a flat wave, also while a
    // Connected state is still "connecting".
    if (!state.is(ConnectionState::Kind::Connected) || !connection ||
        connection->status != QStringLiteral("connected"))
        return;
    const ConnectionStats& stats = state.stats();
    upload_ = stats.uploadFormatted();
    download_ = stats.downloadFormatted();
    latency_ = QString::number(stats.latency) + QStringLiteral(" ms");
    // 500,000 bytes give 0.25; 3,000,000 would give 1.5 and are clamped to 1.0.
    waveAmplitude_ = std::clamp(double(stats.download) / kFullWaveBytes, 0.0, 1.0);
}

qint64 HomeStatistics::elapsedSeconds(const std::optional<QDateTime>& startedAt, const QDateTime& now) {
    return startedAt && startedAt->isValid() ? std::max<qint64>(startedAt->secsTo(now), 0) : 0;
}

QString HomeStatistics::elapsedText(const std::optional<QDateTime>& startedAt, const QDateTime& now) {
    const qint64 seconds = elapsedSeconds(startedAt, now);
    // 3725 seconds give 1, then 62 % 60 = 2, then 5: "01:02:05".
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

} // namespace kestrow
