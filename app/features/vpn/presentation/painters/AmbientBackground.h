// The faint light behind the home screen: two broad radial glows, cyan from the upper left and violet
// from the lower right, over the whole item. It never moves, so it repaints only when resized or
// recoloured. It paints the page's own background under the glows, opaque: the software renderer then
// copies it instead of blending it whenever the neon network above it moves, and paints nothing below.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class AmbientBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The upper left glow; its alpha is the glow's strength at its centre.
    Q_PROPERTY(QColor firstGlow READ firstGlow WRITE setFirstGlow NOTIFY firstGlowChanged)
    // The lower right glow.
    Q_PROPERTY(QColor secondGlow READ secondGlow WRITE setSecondGlow NOTIFY secondGlowChanged)
    // The colour under the glows, that of the page behind; transparent leaves the item see-through.
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY baseChanged)

public:
    explicit AmbientBackground(QQuickItem* parent = nullptr);

    QColor firstGlow() const { return firstGlow_; }
    void setFirstGlow(const QColor& color);
    QColor secondGlow() const { return secondGlow_; }
    void setSecondGlow(const QColor& color);
    QColor base() const { return base_; }
    void setBase(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void firstGlowChanged();
    void secondGlowChanged();
    void baseChanged();

private:
    QColor firstGlow_ = QColor::fromRgba(0x2400F0FF);
    QColor secondGlow_ = QColor::fromRgba(0x248B5CF6);
    QColor base_ = Qt::transparent;
};

} // namespace kestrow
