// The home screen's neon network: 26 points drifting slowly across the whole item, those near each other
// joined by lines that fade with distance. The points come from a generator with a fixed seed, so every
// start shows the same pattern. Motion this slow needs far fewer frames than the dial.
#pragma once

#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class NeonNetwork : public kestrow::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The points and lines; its alpha scales them all.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr int kPointCount = 26;
    static constexpr quint32 kSeed = 7;
    // Points at least this far apart are not joined.
    static constexpr qreal kLinkDistance = 165;

    // Two points joined by a line; strength falls from 1 for touching points to 0 at kLinkDistance.
    struct Link {
        int from = 0;
        int to = 0;
        qreal strength = 0;
    };

    explicit NeonNetwork(QQuickItem* parent = nullptr);

    // Where the points are now, in the item's coordinates.
    QList<QPointF> points() const;
    static QList<Link> links(const QList<QPointF>& points);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void colorChanged();

protected:
    void paintFrame(QPainter* painter) override;

private:
    struct Drifter {
        // Where it starts, as a fraction of the item's width and height.
        QPointF start;
        // Pixels per second.
        QPointF velocity;
    };

    const QImage& dotSprite(qreal deviceScale);

    QList<Drifter> drifters_;
    QColor color_ = QColor::fromRgba(0xFF00F0FF);
    QImage sprite_;
};

} // namespace kestrow
