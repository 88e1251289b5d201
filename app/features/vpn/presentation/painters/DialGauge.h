// The home screen dial's gauge: a 260-degree track that opens at the bottom, the fill along it in the
// state colour with a bright end point, pulse rings spreading outwards, an 80-degree highlight sweeping
// round the track, and the inner disc the brand animation sits on. The fill's own animation belongs to
// the view; this item draws whatever value it is given.
#pragma once

#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class DialGauge : public kestrow::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The state colour of the fill, its end point, the glow, the highlight and the pulse.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // How much of the track is filled, 0 … 1; values outside are clamped.
    Q_PROPERTY(qreal fill READ fill WRITE setFill NOTIFY fillChanged)
    // Turns per second of the highlight; 0 stops it and hides it.
    Q_PROPERTY(qreal sweepSpeed READ sweepSpeed WRITE setSweepSpeed NOTIFY sweepSpeedChanged)
    // Whether rings spread out from the disc.
    Q_PROPERTY(bool pulsing READ pulsing WRITE setPulsing NOTIFY pulsingChanged)
    // The unfilled track and the ticks beside it.
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY trackColorChanged)
    // The inner disc.
    Q_PROPERTY(QColor discColor READ discColor WRITE setDiscColor NOTIFY discColorChanged)
    // Radius of the track's centre line, for text laid along the rim.
    Q_PROPERTY(qreal trackRadius READ trackRadius NOTIFY trackRadiusChanged)
    // Radius of the inner disc, for what sits on it.
    Q_PROPERTY(qreal discRadius READ discRadius NOTIFY trackRadiusChanged)

public:
    // An arc in QPainter's angles: degrees, 0 at three o'clock, counter-clockwise positive.
    struct Arc {
        qreal start = 0;
        qreal span = 0;
    };

    static constexpr qreal kTrackDegrees = 260;

    explicit DialGauge(QQuickItem* parent = nullptr);

    // The track runs clockwise from the lower left, over the top, to the lower right.
    static Arc trackArc();
    // The filled part of the track, from the track's start.
    static Arc fillArc(qreal fill);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal fill() const { return fill_; }
    void setFill(qreal fill);
    qreal sweepSpeed() const { return sweepSpeed_; }
    void setSweepSpeed(qreal turnsPerSecond);
    bool pulsing() const { return pulsing_; }
    void setPulsing(bool pulsing);
    QColor trackColor() const { return trackColor_; }
    void setTrackColor(const QColor& color);
    QColor discColor() const { return discColor_; }
    void setDiscColor(const QColor& color);
    qreal trackRadius() const;
    qreal discRadius() const;

signals:
    void colorChanged();
    void fillChanged();
    void sweepSpeedChanged();
    void pulsingChanged();
    void trackColorChanged();
    void discColorChanged();
    void trackRadiusChanged();

protected:
    void paintFrame(QPainter* painter) override;
    bool hasMotion() const override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal halfSize() const;
    // Everything that does not move, painted once until the size, a colour or the fill changes, so that
    // a frame costs little more than the pulse and the highlight.
    const QImage& stillLayer(qreal deviceScale);
    void dropStillLayer();
    void paintPulse(QPainter* painter) const;
    void paintHalo(QPainter* painter) const;
    void paintTicks(QPainter* painter) const;
    void paintTrackAndFill(QPainter* painter) const;
    void paintHighlight(QPainter* painter) const;
    void paintDisc(QPainter* painter) const;

    QColor color_ = QColor::fromRgba(0xFFFF2D55);
    qreal fill_ = 0;
    qreal sweepSpeed_ = 0;
    bool pulsing_ = false;
    QColor trackColor_ = QColor::fromRgba(0xFF2D2D45);
    QColor discColor_ = QColor::fromRgba(0xFF1A1A2E);
    QImage stillLayer_;
};

} // namespace kestrow
