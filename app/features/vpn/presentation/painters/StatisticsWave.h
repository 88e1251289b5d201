// The moving wave above the home screen's traffic figures. Its height follows the traffic through
// `amplitude`; it travels one cycle every 1.3 seconds and lies flat at amplitude 0.
#pragma once

#include "features/vpn/presentation/painters/AnimatedPaintedItem.h"

#include <QColor>
#include <QPolygonF>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class StatisticsWave : public kestrow::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // 0 … 1 of the greatest height the item allows; values outside are clamped.
    Q_PROPERTY(qreal amplitude READ amplitude WRITE setAmplitude NOTIFY amplitudeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal kCycleSeconds = 1.3;

    explicit StatisticsWave(QQuickItem* parent = nullptr);

    // The wave's line across an item of this size, at this time of its motion. echo draws the fainter
    // wave behind, out of step with the main one.
    static QPolygonF line(const QSizeF& size, qreal amplitude, qreal seconds, bool echo = false);

    qreal amplitude() const { return amplitude_; }
    void setAmplitude(qreal amplitude);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void amplitudeChanged();
    void colorChanged();

protected:
    void paintFrame(QPainter* painter) override;

private:
    qreal amplitude_ = 0;
    QColor color_ = QColor::fromRgba(0xFF00FF87);
};

} // namespace kestrow
