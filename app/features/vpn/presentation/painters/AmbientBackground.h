// The faint light behind the home screen: two broad radial glows, cyan from the upper left and violet
// from the lower right, over the whole item. It never moves, so it repaints only when resized or
// recoloured.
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

public:
    explicit AmbientBackground(QQuickItem* parent = nullptr);

    QColor firstGlow() const { return firstGlow_; }
    void setFirstGlow(const QColor& color);
    QColor secondGlow() const { return secondGlow_; }
    void setSecondGlow(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void firstGlowChanged();
    void secondGlowChanged();

private:
    QColor firstGlow_ = QColor::fromRgba(0x2400F0FF);
    QColor secondGlow_ = QColor::fromRgba(0x248B5CF6);
};

} // namespace kestrow
