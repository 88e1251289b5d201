#include "features/vpn/presentation/painters/StatisticsWave.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrow {

namespace {

// Room above and below for the line's glow.
constexpr qreal kMargin = 4;
// A chord of 8 pixels strays less than a tenth of a pixel from a wave this long and this high, and the
// rasteriser's work grows with every segment.
constexpr qreal kStepPixels = 8;
constexpr qreal kWavesAcross = 1.75;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha * color.alphaF()));
    return color;
}

} // namespace

StatisticsWave::StatisticsWave(QQuickItem* parent)
    : AnimatedPaintedItem(1, parent) {}

QPolygonF StatisticsWave::line(const QSizeF& size, qreal amplitude, qreal seconds, bool echo) {
    constexpr qreal pi = std::numbers::pi;
    const qreal width = size.width();
    const qreal middle = size.height() / 2;
    // Half the height less the margin, scaled by amplitude: an item 60 high gives 26 at amplitude
    // 1, and 15.6 for the echo. Items under 8 high get 0, a flat line, instead of a negative
    // reach.
    const qreal reach =
        std::max(0.0, middle - kMargin) * std::clamp(amplitude, 0.0, 1.0) * (echo ? 0.6 : 1.0);
    const qreal waves = echo ? kWavesAcross * 1.4 : kWavesAcross;
    // Subtracted from the angle below, so the crests move to the right as time passes.
    const qreal phase = 2 * pi * seconds / kCycleSeconds + (echo ? pi / 2 : 0);
    QPolygonF points;
    if (width <= 0)
        return points;
    // Rounded up so that no step exceeds 3 pixels: a width of 100 gives 34 steps and 35 points,
    // the last exactly on the right edge.
    const int steps = std::max(2, int(std::ceil(width / kStepPixels)));
    points.reserve(steps + 1);
    for (int step = 0; step <= steps; ++step) {
        const qreal x = width * step / steps;
        // Tapered to the middle line at both ends, so the wave rises out of the row and settles back.
        const qreal taper = std::sin(pi * x / width);
        points.append({x, middle - reach * taper * std::sin(2 * pi * waves * x / width - phase)});
    }
    return points;
}

void StatisticsWave::setAmplitude(qreal amplitude) {
    amplitude = std::clamp(amplitude, 0.0, 1.0);
    // Both sides are raised by 1 because qFuzzyCompare is relative and finds hardly anything equal
    // to 0.
    if (qFuzzyCompare(amplitude_ + 1, amplitude + 1))
        return;
    amplitude_ = amplitude;
    update();
    emit amplitudeChanged();
}

void StatisticsWave::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
    emit colorChanged();
}

void StatisticsWave::paintFrame(QPainter* painter) {
    const QSizeF area = size();
    if (area.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPolygonF main = line(area, amplitude_, motionTime());
    const QPolygonF echo = line(area, amplitude_, motionTime(), true);

    // The area under the wave, fading downwards.
    QPainterPath under;
    under.addPolygon(main);
    under.lineTo(area.width(), area.height());
    under.lineTo(0, area.height());
    under.closeSubpath();
    QLinearGradient shade(0, area.height() / 2 - (area.height() / 2 - kMargin) * amplitude_, 0,
                          area.height());
    shade.setColorAt(0, withAlpha(color_, 0.22));
    shade.setColorAt(1, withAlpha(color_, 0));
    painter->fillPath(under, shade);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(withAlpha(color_, 0.35), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPolyline(echo);
    painter->setPen(QPen(withAlpha(color_, 0.16), 6, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPolyline(main);
    painter->setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPolyline(main);
}

} // namespace kestrow
