// The home screen's live figures: the statistics row's three texts, the height of the wave above them and
// the connection timer's text. Figures are shown only while the tunnel is up; otherwise each reads "—".
#pragma once

#include "features/vpn/application/ConnectionState.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kestrow {

class HomeStatistics {
public:
    static inline const QString noValue = QStringLiteral("—");

    explicit HomeStatistics(const ConnectionState& state);

    QString upload() const { return upload_; }
    QString download() const { return download_; }
    QString latency() const { return latency_; }
    // The wave's amplitude factor, 0 … 1: full height once 2 MB have come down; 0 when not connected.
    double waveAmplitude() const { return waveAmplitude_; }

    // Time since the connection started as HH:MM:SS, hours not wrapped at 24 nor capped at 99. Unknown
    // or future start times read 00:00:00: a clock that went backwards must not show a negative time.
    static QString elapsedText(const std::optional<QDateTime>& startedAt, const QDateTime& now);
    // The same time in whole seconds.
    static qint64 elapsedSeconds(const std::optional<QDateTime>& startedAt, const QDateTime& now);

private:
    QString upload_ = noValue;
    QString download_ = noValue;
    QString latency_ = noValue;
    double waveAmplitude_ = 0;
};

} // namespace kestrow
