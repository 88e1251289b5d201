// Whether a person could see an object of the scene: what the automation interface means by "shown".
#pragma once

class QObject;

namespace kestrow {

// An item is shown when it and its ancestors are visible, their combined opacity is above zero and some
// of it lies inside its window. An object that is no item (a popup, say) is shown when its own "visible"
// property says so; one without that property never is.
bool isShown(const QObject* object);

} // namespace kestrow
