/*
 * Lays a base colour and two large radial gradients over the item's whole rectangle, each gradient
 * fading from its centre to nothing. The setters skip an unchanged value, then store, request a
 * repaint and emit; paint() reads what they stored, base first so that both glows blend over it.
 */
#include "features/vpn/presentation/painters/AmbientBackground.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace kestrow {

namespace {

void paintGlow(QPainter* painter, const QRectF& area, const QPointF& centre, qreal radius, QColor color) {
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, color);
    // A slower fall-off near the middle keeps the edge of the light soft rather than ring-like.
    QColor half = color;
    half.setAlphaF(color.alphaF() * 0.45f);
    glow.setColorAt(0.45, half);
    color.setAlphaF(0);
    glow.setColorAt(1, color);
    painter->fillRect(area, glow);
}

} // namespace

AmbientBackground::AmbientBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

void AmbientBackground::setFirstGlow(const QColor& color) {
    if (firstGlow_ == color)
        return;
    firstGlow_ = color;
    update();
    emit firstGlowChanged();
}

void AmbientBackground::setSecondGlow(const QColor& color) {
    if (secondGlow_ == color)
        return;
    secondGlow_ = color;
    update();
    emit secondGlowChanged();
}

void AmbientBackground::setBase(const QColor& color) {
    if (base_ == color)
        return;
    base_ = color;
    // The opaque flag promises that every pixel gets covered, so it may hold only while the base
    // has full alpha.
    setOpaquePainting(base_.alpha() == 255);
    update();
    emit baseChanged();
}

void AmbientBackground::paint(QPainter* painter) {
    const QRectF area = boundingRect();
    if (area.isEmpty())
        return;
    if (base_.alpha() > 0)
        painter->fillRect(area, base_);
    // An item of 400 by 800 gets a radius of 600, with centres at (48, 64) and (360, 736).
    const qreal reach = std::max(area.width(), area.height()) * 0.75;
    paintGlow(painter, area, {area.width() * 0.12, area.height() * 0.08}, reach, firstGlow_);
    paintGlow(painter, area, {area.width() * 0.9, area.height() * 0.92}, reach, secondGlow_);
}

} // namespace kestrow
