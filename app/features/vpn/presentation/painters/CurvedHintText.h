// A short text laid letter by letter along an arc of a circle centred in the item, each letter turned to
// follow the curve: the dial's hint along its rim. On the lower rim it still reads left to right and
// upright, its letters' tops towards the centre. Text too long for the arc is set smaller rather than
// letting its letters run into each other or round the circle.
#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class CurvedHintText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The circle the middle of the capital letters runs along, centred in the item.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Centred on the circle's bottom instead of its top.
    Q_PROPERTY(bool atBottom READ atBottom WRITE setAtBottom NOTIFY atBottomChanged)
    // The widest arc the text may take, in degrees.
    Q_PROPERTY(qreal maxSweep READ maxSweep WRITE setMaxSweep NOTIFY maxSweepChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)

public:
    // One shaped glyph in place. Angles are degrees along the reading direction, 0 on the centre line.
    struct PlacedGlyph {
        QGlyphRun glyph;
        // Where the glyph's middle meets the circle, from the circle's centre (screen y downwards).
        QPointF position;
        // Clockwise turn of the upright glyph.
        qreal rotation = 0;
        // The arc its advance takes up.
        qreal from = 0;
        qreal to = 0;
        // Below 1 when the text was set smaller to fit the widest arc allowed.
        qreal scale = 1;
    };

    explicit CurvedHintText(QQuickItem* parent = nullptr);

    static QList<PlacedGlyph> layOut(const QString& text, const QFont& font, qreal radius, bool atBottom,
                                     qreal maxSweep);

    QString text() const { return text_; }
    void setText(const QString& text);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool atBottom() const { return atBottom_; }
    void setAtBottom(bool atBottom);
    qreal maxSweep() const { return maxSweep_; }
    void setMaxSweep(qreal degrees);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QFont font() const { return font_; }
    void setFont(const QFont& font);

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void radiusChanged();
    void atBottomChanged();
    void maxSweepChanged();
    void colorChanged();
    void fontChanged();

private:
    void relayOut();

    QString text_;
    qreal radius_ = 100;
    bool atBottom_ = false;
    qreal maxSweep_ = 90;
    QColor color_ = Qt::white;
    QFont font_;
    QList<PlacedGlyph> glyphs_;
};

} // namespace kestrow
