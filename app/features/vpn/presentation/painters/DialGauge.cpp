/*
 * Draws a dial gauge from two kinds of parts: a cached image of the halo, ticks, track, fill and
 * disc, and the pulse and highlight, which are drawn anew in each frame. Setters for what the
 * image shows drop it, while those for the moving parts leave it alone and have the base class
 * reconsider whether frames are needed. Sizes derive from half the item's shorter side, and angles
 * follow QPainter, so clockwise spans are negative.
 */
#include "features/vpn/presentation/painters/DialGauge.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

// Proportions of half the item's smaller side. The outer ring is left free for the halo and the pulse.
constexpr qreal kTrackRadius = 0.78;
constexpr qreal kTrackWidth = 0.062;
constexpr qreal kTickInner = 0.655;
constexpr qreal kTickOuter = 0.69;
constexpr qreal kDiscRadius = 0.6;
constexpr qreal kPulseOuter = 0.99;

// From 220 degrees the track runs 260 clockwise to -40, the same place as 320. That leaves a
// 100-degree opening centred on 270, straight down.
constexpr qreal kTrackStart = 220;
constexpr qreal kHighlightDegrees = 80;
constexpr int kTickCount = 53;
constexpr qreal kPulsePeriodSeconds = 2.4;
constexpr int kPulseRings = 2;

// Scales the colour's own alpha instead of replacing it: 0.5 on a colour that is already half
// transparent gives 0.25.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

QRectF circle(const QPointF& centre, qreal radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// A point of the circle at a QPainter angle; screen y grows downwards.
QPointF onCircle(const QPointF& centre, qreal radius, qreal degrees) {
    const qreal radians = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

// QPainter::drawArc takes sixteenths of a degree.
void strokeArc(QPainter* painter, const QRectF& bounds, const DialGauge::Arc& arc) {
    painter->drawArc(bounds, qRound(arc.start * 16), qRound(arc.span * 16));
}

} // namespace

DialGauge::DialGauge(QQuickItem* parent)
    : AnimatedPaintedItem(1, parent) {}

DialGauge::Arc DialGauge::trackArc() {
    return {kTrackStart, -kTrackDegrees};
}

// Half a fill gives a span of -130 from 220, so the end point stands at 90, the top of the dial.
DialGauge::Arc DialGauge::fillArc(qreal fill) {
    return {kTrackStart, -kTrackDegrees * std::clamp(fill, 0.0, 1.0)};
}

void DialGauge::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    dropStillLayer();
    emit colorChanged();
}

void DialGauge::setFill(qreal fill) {
    fill = std::clamp(fill, 0.0, 1.0);
    // qFuzzyCompare is relative and can't match a tiny value against 0, hence the shift by 1.
    // Clamping comes first, so setting 1.5 on a full gauge counts as no change.
    if (qFuzzyCompare(fill_ + 1, fill + 1))
        return;
    fill_ = fill;
    dropStillLayer();
    emit fillChanged();
}

void DialGauge::setSweepSpeed(qreal turnsPerSecond) {
    turnsPerSecond = std::max(turnsPerSecond, 0.0);
    if (qFuzzyCompare(sweepSpeed_ + 1, turnsPerSecond + 1))
        return;
    sweepSpeed_ = turnsPerSecond;
    // The speed decides hasMotion(), so the frames may have to start or stop here. The separate
    // update() is needed for stopping: no further tick would come to wipe the last highlight off
    // the item. The still layer stays, as it holds no highlight.
    updateMotion();
    update();
    emit sweepSpeedChanged();
}

void DialGauge::setPulsing(bool pulsing) {
    if (pulsing_ == pulsing)
        return;
    pulsing_ = pulsing;
    updateMotion();
    update();
    emit pulsingChanged();
}

void DialGauge::setTrackColor(const QColor& color) {
    if (trackColor_ == color)
        return;
    trackColor_ = color;
    dropStillLayer();
    emit trackColorChanged();
}

void DialGauge::setDiscColor(const QColor& color) {
    if (discColor_ == color)
        return;
    discColor_ = color;
    dropStillLayer();
    emit discColorChanged();
}

qreal DialGauge::halfSize() const {
    return std::min(width(), height()) / 2;
}

qreal DialGauge::trackRadius() const {
    return halfSize() * kTrackRadius;
}

qreal DialGauge::discRadius() const {
    return halfSize() * kDiscRadius;
}

// Changes of the fill don't count as motion here: setFill() requests its own repaint for each new
// value.
bool DialGauge::hasMotion() const {
    return pulsing_ || sweepSpeed_ > 0;
}

void DialGauge::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    AnimatedPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the cached image. The one signal announces both radii, since they scale
    // together.
    if (newGeometry.size() != oldGeometry.size()) {
        dropStillLayer();
        emit trackRadiusChanged();
    }
}

void DialGauge::dropStillLayer() {
    // A null image makes the next frame paint the layer again; update() asks for that frame even
    // when the dial is at rest.
    stillLayer_ = QImage();
    update();
}

const QImage& DialGauge::stillLayer(qreal deviceScale) {
    // The cache is keyed by device pixels, rounded up so the item's edge isn't cut off: 200 units
    // at a scale of 1.5 need 300 pixels.
    const QSize pixels(qCeil(width() * deviceScale), qCeil(height() * deviceScale));
    if (!stillLayer_.isNull() && stillLayer_.size() == pixels)
        return stillLayer_;
    stillLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before the painter is opened, the paint methods below can work in the
    // item's own units. A new QImage has undefined contents, so it must also be cleared first.
    stillLayer_.setDevicePixelRatio(deviceScale);
    stillLayer_.fill(Qt::transparent);
    QPainter painter(&stillLayer_);
    painter.setRenderHint(QPainter::Antialiasing);
    // The order is the stacking: the halo lies lowest, and the disc comes last to cover the inner
    // part of the glow.
    paintHalo(&painter);
    paintTicks(&painter);
    paintTrackAndFill(&painter);
    paintDisc(&painter);
    return stillLayer_;
}

void DialGauge::paintFrame(QPainter* painter) {
    // An item without width or height would give an empty image that can't be painted on.
    if (halfSize() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The pulse draws ellipses, which a leftover brush would fill.
    painter->setBrush(Qt::NoBrush);
    // The rings go beneath the still layer, so the track and ticks stay on top of them.
    if (pulsing_)
        paintPulse(painter);
    // The horizontal scale of the device transform serves as pixels per unit, which holds for a
    // painter that is scaled evenly and not rotated.
    painter->drawImage(QPointF(0, 0), stillLayer(painter->deviceTransform().m11()));
    if (sweepSpeed_ > 0)
        paintHighlight(painter);
}

// Rings leave the disc's edge, slow down as they spread and fade before the item's edge.
void DialGauge::paintPulse(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal from = discRadius();
    const qreal to = halfSize() * kPulseOuter;
    for (int ring = 0; ring < kPulseRings; ++ring) {
        // The rings run half a period apart: at 0.6 seconds the first is at 0.25 of its way and
        // the second at 0.75. When one fades out at the rim it starts again at the disc.
        const qreal progress = std::fmod(motionTime() / kPulsePeriodSeconds + qreal(ring) / kPulseRings, 1.0);
        const qreal spread = 1 - (1 - progress) * (1 - progress);
        const qreal fade = std::pow(1 - progress, 1.6);
        painter->setPen(QPen(withAlpha(color_, 0.5 * fade), 1 + 2 * fade));
        painter->drawEllipse(circle(centre, from + (to - from) * spread));
    }
}

// A soft glow of the state colour round the track; a fuller gauge glows more.
void DialGauge::paintHalo(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal half = halfSize();
    QRadialGradient halo(centre, half);
    const qreal strength = 0.07 + 0.13 * fill_;
    // The gradient's radius is half the size, so the proportions serve directly as stops: nothing
    // at 0.54, the peak on the track at 0.78, nothing again at the rim.
    halo.setColorAt(kDiscRadius * 0.9, withAlpha(color_, 0));
    halo.setColorAt(kTrackRadius, withAlpha(color_, strength));
    halo.setColorAt(1, withAlpha(color_, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(halo);
    painter->drawEllipse(circle(centre, half));
    painter->setBrush(Qt::NoBrush);
}

// Fine ticks inside the track; those beside the fill take the state colour.
void DialGauge::paintTicks(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal half = halfSize();
    const Arc filled = fillArc(fill_);
    // 53 ticks have 52 gaps between them, which makes 5 degrees each and puts a tick on both ends
    // of the track.
    const qreal step = kTrackDegrees / (kTickCount - 1);
    const QPen unlit(withAlpha(trackColor_, 0.9), std::max(1.0, half * 0.011), Qt::SolidLine, Qt::RoundCap);
    const QPen lit(withAlpha(color_, 0.85), std::max(1.0, half * 0.011), Qt::SolidLine, Qt::RoundCap);
    for (int tick = 0; tick < kTickCount; ++tick) {
        const qreal along = tick * step;
        const qreal angle = kTrackStart - along;
        // The span is negative, so its negation is the filled length; the 0.01 absorbs rounding.
        // At half fill that is 130 degrees, which lights ticks 0 to 26. The second test keeps the
        // first tick unlit when the gauge is empty.
        painter->setPen(along <= -filled.span + 0.01 && filled.span < 0 ? lit : unlit);
        painter->drawLine(onCircle(centre, half * kTickInner, angle),
                          onCircle(centre, half * kTickOuter, angle));
    }
}

void DialGauge::paintTrackAndFill(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal half = halfSize();
    const qreal radius = trackRadius();
    const qreal lineWidth = half * kTrackWidth;
    const QRectF bounds = circle(centre, radius);

    painter->setPen(QPen(trackColor_, lineWidth, Qt::SolidLine, Qt::RoundCap));
    strokeArc(painter, bounds, trackArc());

    const Arc filled = fillArc(fill_);
    // Under half a degree, a fill below about 0.002, even the end point is left out, so an empty
    // gauge shows no dot.
    if (filled.span > -0.5)
        return;
    // The glow: wider, fainter strokes under the fill.
    for (const auto& [widthFactor, alpha] : {std::pair{3.4, 0.06}, {2.4, 0.1}, {1.6, 0.18}}) {
        painter->setPen(QPen(withAlpha(color_, alpha), lineWidth * widthFactor, Qt::SolidLine, Qt::RoundCap));
        strokeArc(painter, bounds, filled);
    }
    // Brightest at the end point, gathering strength from the start. The gradient runs counter-clockwise
    // from the end point back to the start.
    const qreal end = filled.start + filled.span;
    // At half fill the gradient starts at 90 degrees and its second stop lies 130 / 360 of a turn
    // on, exactly at the track's start.
    QConicalGradient gradient(centre, end);
    gradient.setColorAt(0, color_.lighter(112));
    gradient.setColorAt(-filled.span / 360, withAlpha(color_, 0.45));
    painter->setPen(QPen(QBrush(gradient), lineWidth, Qt::SolidLine, Qt::RoundCap));
    strokeArc(painter, bounds, filled);

    const QPointF tip = onCircle(centre, radius, end);
    QRadialGradient glow(tip, lineWidth * 1.9);
    glow.setColorAt(0, withAlpha(color_.lighter(130), 0.95));
    glow.setColorAt(0.45, withAlpha(color_, 0.45));
    glow.setColorAt(1, withAlpha(color_, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(circle(tip, lineWidth * 1.9));
    painter->setBrush(QColor(255, 255, 255, 240));
    painter->drawEllipse(circle(tip, lineWidth * 0.34));
    painter->setBrush(Qt::NoBrush);
}

// An 80-degree light running clockwise along the track; it passes under the opening unseen.
void DialGauge::paintHighlight(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal lineWidth = halfSize() * kTrackWidth;
    const QRectF bounds = circle(centre, trackRadius());
    // This is -40. The head starts at 90, the top, and its angle falls with time; std::fmod keeps
    // the sign of its dividend, so the second one after adding 360 is what brings the result into
    // range.
    const qreal trackEnd = kTrackStart - kTrackDegrees;
    // The head, in [trackEnd, trackEnd + 360); the tail trails counter-clockwise behind it.
    const qreal head =
        trackEnd + std::fmod(std::fmod(90 - 360 * sweepSpeed_ * motionTime() - trackEnd, 360) + 360, 360);

    // Soft at both ends: a few degrees rising to white at the front, a long fade behind.
    QConicalGradient light(centre, head);
    // The stops are shares of a full turn from the head: white peaks at 5 degrees, the state
    // colour takes over at 32 and is gone at 80. The rest of the circle stays clear.
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(5.0 / 360, QColor(255, 255, 255, 190));
    light.setColorAt(kHighlightDegrees / 360 * 0.4, withAlpha(color_.lighter(140), 0.45));
    light.setColorAt(kHighlightDegrees / 360, withAlpha(color_, 0));
    light.setColorAt(1, withAlpha(color_, 0));
    // Flat caps keep a piece cut off at the track's end from reaching into the opening.
    painter->setPen(QPen(QBrush(light), lineWidth * 0.78, Qt::SolidLine, Qt::FlatCap));

    // With the head at 270, in the opening, the tail ends at 350. The first piece is empty as 220
    // lies before the head, and the second draws the 30 degrees from -40 to -10.
    const qreal tail = head + kHighlightDegrees;
    const qreal visibleTo = std::min(tail, kTrackStart);
    if (visibleTo > head)
        strokeArc(painter, bounds, {head, visibleTo - head});
    // The part of the tail that wrapped past the opening onto the track's far end.
    if (tail - 360 > trackEnd)
        strokeArc(painter, bounds, {trackEnd, tail - 360 - trackEnd});
}

void DialGauge::paintDisc(QPainter* painter) const {
    const QPointF centre = boundingRect().center();
    const qreal radius = discRadius();
    // A shadow lifts the disc off the track's glow.
    QRadialGradient shadow(centre + QPointF(0, radius * 0.04), radius * 1.08);
    // The dark part begins at 0.95 of the disc's radius (0.88 of 1.08), so the body drawn next
    // hides all but a thin rim, slightly heavier below.
    shadow.setColorAt(0.88, QColor(0, 0, 0, 70));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(shadow);
    painter->drawEllipse(circle(centre + QPointF(0, radius * 0.04), radius * 1.08));

    // Light from above: the gradient's centre sits 0.55 of the radius over the disc's, and its
    // reach of 1.6 just passes the bottom edge, 1.55 away, where the plain disc colour is nearly
    // reached.
    QRadialGradient body(centre - QPointF(0, radius * 0.55), radius * 1.6);
    body.setColorAt(0, discColor_.lighter(118));
    body.setColorAt(1, discColor_);
    painter->setBrush(body);
    painter->setPen(QPen(withAlpha(color_, 0.35), 1.2));
    painter->drawEllipse(circle(centre, radius));

    // Drawn over the body, this tints only the outer 22 percent of the radius with the state
    // colour.
    QRadialGradient innerGlow(centre, radius);
    innerGlow.setColorAt(0.78, withAlpha(color_, 0));
    innerGlow.setColorAt(1, withAlpha(color_, 0.14));
    painter->setPen(Qt::NoPen);
    painter->setBrush(innerGlow);
    painter->drawEllipse(circle(centre, radius));
    painter->setBrush(Qt::NoBrush);
}

} // namespace kestrow
