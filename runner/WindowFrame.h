// Where the main window opens: centred on the visible part of its screen, at most 1280 × 820, leaving
// 20 px free on every side of smaller screens.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace kestrow::runner {

inline constexpr QSize kMinimumWindowSize{720, 560};

// visibleFrame is the screen's area without panels and docks; nullopt when there is no screen at all.
QRect mainWindowFrame(std::optional<QRect> visibleFrame);

} // namespace kestrow::runner
