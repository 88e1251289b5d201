// Text that does not fit its box, as a person would see it on a screen: a label elided, a word wider than
// its line, lines below the bottom of their box. Found by walking the shown items of a scene, so that a
// translation longer than its English, or a larger text size, shows up in whichever screen it breaks.
#pragma once

#include <QStringList>

class QQuickItem;

namespace kestrow::testing {

// One line per text that does not fit: where it is (its own object name, else that of the nearest named
// ancestor), what it says, and its size against its box's.
QStringList overflowingTexts(QQuickItem& root);

} // namespace kestrow::testing
