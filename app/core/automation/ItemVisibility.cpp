// What of the scene a person could see.
#include "ItemVisibility.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace kestrow {

bool isShown(const QObject* object) {
    const auto* item = qobject_cast<const QQuickItem*>(object);
    if (!item) {
        const QVariant visible = object ? object->property("visible") : QVariant();
        // Null objects and objects without the property give an invalid variant, which fails the
        // type test.
        return visible.typeId() == QMetaType::Bool && visible.toBool();
    }
    if (!item->window() || !item->isVisible())
        return false;
    // opacity() is the item's own value, unlike isVisible(), which already accounts for ancestors.
    // A child at 1.0 under a parent at 0 multiplies to 0 and is hidden.
    qreal opacity = 1.0;
    for (const QQuickItem* level = item; level; level = level->parentItem())
        opacity *= level->opacity();
    if (opacity <= 0.0)
        return false;
    return !visibleArea(*item).isEmpty();
}

QRectF visibleArea(const QQuickItem& item) {
    if (!item.window())
        return {};
    QRectF area = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    area &= QRectF(QPointF(0, 0), item.window()->size());
    for (const QQuickItem* level = item.parentItem(); level && !area.isEmpty(); level = level->parentItem()) {
        if (level->clip())
            area &= level->mapRectToScene(QRectF(0, 0, level->width(), level->height()));
    }
    return area;
}

void scrollIntoView(QQuickItem& item) {
    // Goes from the innermost view outwards, so each position is measured after the inner views
    // have moved.
    for (QQuickItem* level = item.parentItem(); level; level = level->parentItem()) {
        if (!level->inherits("QQuickFlickable"))
            continue;
        const qreal centre = item.mapToItem(level, QPointF(0, item.height() / 2)).y();
        // Half the item plus a gap of 8, capped at half the view for tall items. A 40 high item in
        // a 300 high view has margin 28; with its centre at 350 the shift is 350 - 272 = 78.
        const qreal margin = qMin(item.height() / 2 + 8, level->height() / 2);
        qreal shift = 0;
        if (centre < margin)
            shift = centre - margin;
        else if (centre > level->height() - margin)
            shift = centre - (level->height() - margin);
        if (shift == 0)
            continue;
        const qreal top = level->property("originY").toReal();
        // When the content is shorter than the view, bottom equals top and the view stays at its
        // origin.
        const qreal bottom =
            top + qMax<qreal>(0, level->property("contentHeight").toReal() - level->height());
        level->setProperty("contentY", qBound(top, level->property("contentY").toReal() + shift, bottom));
    }
}

} // namespace kestrow
