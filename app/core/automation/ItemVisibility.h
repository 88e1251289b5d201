// Whether a person could see an object of the scene: what the automation interface means by "shown".
#pragma once

#include <QRectF>

class QObject;
class QQuickItem;

namespace kestrow {

// An item is shown when it and its ancestors are visible, their combined opacity is above zero and some
// of it lies inside its window and inside every ancestor that clips its children (a list's rows made
// ahead of scrolling are not). An object that is no item (a popup, say) is shown when its own "visible"
// property says so; one without that property never is.
bool isShown(const QObject* object);

// The part of the item's area, in scene coordinates, that its window and its clipping ancestors leave
// visible; empty when none is.
QRectF visibleArea(const QQuickItem& item);

// Scrolls each scrolling ancestor (a Flickable, ListView or ScrollView's content) by as little as it
// takes to bring the item's centre into its view, as a person scrolls to what they want to click.
void scrollIntoView(QQuickItem& item);

} // namespace kestrow
