/*
 * Shapes a text on a straight line, then bends that line round a circle glyph by glyph. A setter
 * that affects the layout stores its value and calls relayOut(), which runs layOut() and keeps the
 * result in glyphs_; paint() only moves, turns and scales those ready glyphs. Positions are
 * relative to the circle's centre, which paint() takes from the item's current bounds, so a resize
 * needs no new layout.
 */
#include "features/vpn/presentation/painters/CurvedHintText.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

// A glyph as shaped on a straight line: shaping first keeps joined scripts joined and marks on their
// letters, and the font's own advances keep letters from overlapping.
struct ShapedGlyph {
    QRawFont font;
    quint32 index = 0;
    // Left end on the straight line, in the font's pixels before any shrinking.
    qreal x = 0;
    qreal advance = 0;
};

// Lays the text out as one line and returns its glyphs from left to right; text without glyphs
// gives an empty list.
QList<ShapedGlyph> shape(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the line's width never matters for a short hint.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();

    QList<ShapedGlyph> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = rawFont.advancesForGlyphIndexes(indexes);
        // A missing advance counts as 0, since value() returns a default point past the end of the
        // list.
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.append({rawFont, indexes[i], positions[i].x(), advances.value(i).x()});
    }
    // Runs come in logical order; the arc is laid out in visual order.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.x < b.x; });
    return glyphs;
}

} // namespace

CurvedHintText::CurvedHintText(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The members are set directly, because with no text yet there is nothing to lay out.
    font_.setFamily(QStringLiteral("Inter"));
    font_.setPixelSize(12);
    font_.setWeight(QFont::DemiBold);
    font_.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
}

QList<CurvedHintText::PlacedGlyph> CurvedHintText::layOut(const QString& text, const QFont& font,
                                                          qreal radius, bool atBottom, qreal maxSweep) {
    const QList<ShapedGlyph> shaped = shape(text, font);
    // A radius of 0 or less has no arc and would spoil the divisions below.
    if (shaped.isEmpty() || radius <= 0)
        return {};
    // The ink's span, without the spacing that follows the last letter, so the text sits centred.
    const qreal left = shaped.constFirst().x;
    qreal right = left;
    for (const ShapedGlyph& glyph : shaped)
        right = std::max(right, glyph.x + glyph.advance);
    // The middle of the ink becomes angle 0, so the text spreads equally to both sides of the
    // centre line.
    const qreal middle = (left + right) / 2;
    const qreal sweep = qRadiansToDegrees((right - left) / radius);
    // Ink 200 wide on a radius of 100 would sweep about 115 degrees; with a limit of 90 the scale
    // is about 0.785, and the text runs from -45 to 45. A limit of 0 or less switches the
    // shrinking off.
    const qreal scale = sweep > maxSweep && maxSweep > 0 ? maxSweep / sweep : 1.0;
    const auto degreesAt = [&](qreal x) { return qRadiansToDegrees((x - middle) * scale / radius); };

    QList<PlacedGlyph> placed;
    placed.reserve(shaped.size());
    for (const ShapedGlyph& glyph : shaped) {
        const qreal from = degreesAt(glyph.x);
        const qreal to = degreesAt(glyph.x + glyph.advance);
        // Each glyph is placed by the middle of its advance. At 30 degrees on a radius of 100 that
        // is (50, -87) turned by 30 over the top, and (50, 87) turned by -30 under the bottom.
        const qreal along = qDegreesToRadians((from + to) / 2);
        // Left to right is clockwise over the top and counter-clockwise under the bottom.
        const QPointF position = atBottom ? QPointF(radius * std::sin(along), radius * std::cos(along))
                                          : QPointF(radius * std::sin(along), -radius * std::cos(along));
        // One run for each glyph, as each needs its own turn.
        QGlyphRun run;
        run.setRawFont(glyph.font);
        run.setGlyphIndexes({glyph.index});
        // Centred on its advance, the middle of the capitals on the circle.
        run.setPositions({QPointF(-glyph.advance / 2, glyph.font.capHeight() / 2)});
        placed.append({run, position, atBottom ? -qRadiansToDegrees(along) : qRadiansToDegrees(along), from,
                       to, scale});
    }
    return placed;
}

void CurvedHintText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    relayOut();
    emit textChanged();
}

void CurvedHintText::setRadius(qreal radius) {
    if (qFuzzyCompare(radius_, radius))
        return;
    radius_ = radius;
    relayOut();
    emit radiusChanged();
}

void CurvedHintText::setAtBottom(bool atBottom) {
    if (atBottom_ == atBottom)
        return;
    atBottom_ = atBottom;
    relayOut();
    emit atBottomChanged();
}

void CurvedHintText::setMaxSweep(qreal degrees) {
    if (qFuzzyCompare(maxSweep_, degrees))
        return;
    maxSweep_ = degrees;
    relayOut();
    emit maxSweepChanged();
}

void CurvedHintText::setColor(const QColor& color) {
    if (color_ == color)
        return;
    // The colour is applied in paint(), so the placed glyphs stay valid and a repaint is enough.
    color_ = color;
    update();
    emit colorChanged();
}

void CurvedHintText::setFont(const QFont& font) {
    if (font_ == font)
        return;
    font_ = font;
    relayOut();
    emit fontChanged();
}

void CurvedHintText::relayOut() {
    glyphs_ = layOut(text_, font_, radius_, atBottom_, maxSweep_);
    update();
}

void CurvedHintText::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(color_);
    const QPointF centre = boundingRect().center();
    for (const PlacedGlyph& glyph : std::as_const(glyphs_)) {
        // Saved and restored round each glyph, or the turns and shifts would add up from letter to
        // letter.
        painter->save();
        // The glyph is scaled, then turned, then moved, the reverse of the calls. Its run is
        // centred on the origin, so scaling and turning leave its middle on the circle.
        painter->translate(centre + glyph.position);
        painter->rotate(glyph.rotation);
        painter->scale(glyph.scale, glyph.scale);
        painter->drawGlyphRun(QPointF(0, 0), glyph.glyph);
        painter->restore();
    }
}

} // namespace kestrow
