#include "features/vpn/presentation/painters/NeonNetwork.h"

#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrow {

namespace {

// Points drift at most 16 pixels a second: ten frames a second move each by a pixel and a half at most,
// which the eye takes for a smooth drift, and a third of the repaints of the whole window.
constexpr int kTicksPerFrame = 3;
constexpr qreal kSlowest = 6;
constexpr qreal kFastest = 16;
// The dot's glow reaches this far from its centre.
constexpr qreal kDotReach = 7;
constexpr int kLineShades = 8;
// A line between touching points.
constexpr qreal kLineAlpha = 0.55;

// Bounces a coordinate moving freely back and forth inside [0, length].
qreal bounce(qreal position, qreal length) {
    if (length <= 0)
        return 0;
    const qreal folded = std::fmod(position, 2 * length);
    const qreal inside = folded < 0 ? folded + 2 * length : folded;
    return inside <= length ? inside : 2 * length - inside;
}

} // namespace

NeonNetwork::NeonNetwork(QQuickItem* parent)
    : AnimatedPaintedItem(kTicksPerFrame, parent) {
    // Qt's generator gives the same numbers on every platform, unlike the standard distributions.
    QRandomGenerator random(kSeed);
    drifters_.reserve(kPointCount);
    for (int i = 0; i < kPointCount; ++i) {
        const QPointF start(random.generateDouble(), random.generateDouble());
        const qreal heading = 2 * std::numbers::pi * random.generateDouble();
        const qreal speed = kSlowest + (kFastest - kSlowest) * random.generateDouble();
        drifters_.append({start, QPointF(speed * std::cos(heading), speed * std::sin(heading))});
    }
}

QList<QPointF> NeonNetwork::points() const {
    QList<QPointF> now;
    now.reserve(drifters_.size());
    const qreal seconds = motionTime();
    for (const Drifter& drifter : drifters_) {
        now.append({bounce(drifter.start.x() * width() + drifter.velocity.x() * seconds, width()),
                    bounce(drifter.start.y() * height() + drifter.velocity.y() * seconds, height())});
    }
    return now;
}

QList<NeonNetwork::Link> NeonNetwork::links(const QList<QPointF>& points) {
    QList<Link> joined;
    for (int a = 0; a < points.size(); ++a) {
        for (int b = a + 1; b < points.size(); ++b) {
            const QPointF between = points[b] - points[a];
            const qreal distance = std::hypot(between.x(), between.y());
            if (distance < kLinkDistance)
                joined.append({a, b, 1 - distance / kLinkDistance});
        }
    }
    return joined;
}

void NeonNetwork::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    sprite_ = QImage();
    update();
    emit colorChanged();
}

// A glowing dot drawn once and stamped at every point, far cheaper than a gradient per point per frame.
const QImage& NeonNetwork::dotSprite(qreal deviceScale) {
    const int side = qCeil(2 * kDotReach * deviceScale);
    if (!sprite_.isNull() && sprite_.width() == side)
        return sprite_;
    sprite_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite_.fill(Qt::transparent);
    sprite_.setDevicePixelRatio(deviceScale);
    QPainter painter(&sprite_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRadialGradient glow(QPointF(kDotReach, kDotReach), kDotReach);
    QColor faint = color_;
    faint.setAlphaF(color_.alphaF() * 0.35f);
    QColor none = color_;
    none.setAlphaF(0);
    glow.setColorAt(0, faint);
    glow.setColorAt(1, none);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(kDotReach, kDotReach), kDotReach, kDotReach);
    painter.setBrush(color_.lighter(130));
    painter.drawEllipse(QPointF(kDotReach, kDotReach), 1.7, 1.7);
    return sprite_;
}

void NeonNetwork::paintFrame(QPainter* painter) {
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QList<QPointF> now = points();
    // Lines of about the same strength go out together, each group in one call with a hairline pen,
    // which the raster engine draws far faster than a stroked one.
    std::array<QList<QLineF>, kLineShades> shades;
    for (const Link& link : links(now)) {
        const int shade = std::min(kLineShades - 1, int(link.strength * kLineShades));
        shades[shade].append(QLineF(now[link.from], now[link.to]));
    }
    QColor line = color_;
    for (int shade = 0; shade < kLineShades; ++shade) {
        if (shades[shade].isEmpty())
            continue;
        line.setAlphaF(color_.alphaF() * float(kLineAlpha * (shade + 0.5) / kLineShades));
        QPen pen(line, 0);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->drawLines(shades[shade]);
    }
    const QImage& dot = dotSprite(painter->deviceTransform().m11());
    for (const QPointF& point : now)
        painter->drawImage(point - QPointF(kDotReach, kDotReach), dot);
}

} // namespace kestrow
