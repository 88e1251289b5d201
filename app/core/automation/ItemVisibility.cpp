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
    const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return inScene.intersects(QRectF(QPointF(0, 0), item->window()->size()));
}

} // namespace kestrow
