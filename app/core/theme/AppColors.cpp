/*
 * Supplies the two fixed colour sets between which AppTheme::colors() chooses.
 */
#include "core/theme/AppColors.h"

namespace kestrow {

// Values are 0xAARRGGBB; the leading FF makes each colour opaque, as contrastRatio expects.
// Designated initialisers must follow the order of the struct's members.
AppColors AppColors::dark() {
    return {.background = QColor::fromRgba(0xFF0F0F1A),
            .card = QColor::fromRgba(0xFF1A1A2E),
            .surface = QColor::fromRgba(0xFF12121F),
            .muted = QColor::fromRgba(0xFF1F2937),
            .divider = QColor::fromRgba(0xFF2D2D45),
            .textPrimary = QColor::fromRgba(0xFFFFFFFF),
            .textSecondary = QColor::fromRgba(0xFF94A3B8),
            .textTertiary = QColor::fromRgba(0xFF8B95A5)};
}

// Background and surface are the same here, unlike in the dark set, so only the card differs from
// them.
AppColors AppColors::light() {
    return {.background = QColor::fromRgba(0xFFF1F5F9),
            .card = QColor::fromRgba(0xFFFFFFFF),
            .surface = QColor::fromRgba(0xFFF1F5F9),
            .muted = QColor::fromRgba(0xFFE2E8F0),
            .divider = QColor::fromRgba(0xFFCBD5E1),
            .textPrimary = QColor::fromRgba(0xFF0F172A),
            .textSecondary = QColor::fromRgba(0xFF334155),
            .textTertiary = QColor::fromRgba(0xFF475569)};
}

} // namespace kestrow
