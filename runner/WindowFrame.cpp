/*
 * Caps the window's size, then splits the leftover space evenly around it.
 */
#include "WindowFrame.h"

#include <algorithm>

namespace kestrow::runner {

QRect mainWindowFrame(std::optional<QRect> visibleFrame) {
    const QRect visible = visibleFrame.value_or(QRect(0, 0, 1440, 900));
    const int width = std::min(visible.width() - 40, 1280);
    const int height = std::min(visible.height() - 40, 820);
    // With the 1440 × 900 fallback, 1280 × 820 lands at (80, 40).
    const int x = visible.x() + (visible.width() - width) / 2;
    const int y = visible.y() + (visible.height() - height) / 2;
    return QRect(x, y, width, height);
}

} // namespace kestrow::runner
