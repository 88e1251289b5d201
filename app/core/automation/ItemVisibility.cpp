// What of the scene a person could see.
#include "ItemVisibility.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace kestrow {

bool isShown(const QObject* object) {
    const auto* item = qobject_cast<const QQuickItem*>(object);
    if (!item) {
        const QVariant visible = object ? object->property("visible") : QVariant();
        return visible.typeId() == QMetaType::Bool && visible.toBool();
    }
    if (!item->window() || !item->isVisible())
        return false;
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

} // namespace kestrow
