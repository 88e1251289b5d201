// The eight semantic colours of a theme. Screens take their colours from here, never from fixed values,
// so that both themes stay readable.
#pragma once

#include <QColor>

namespace kestrow {

struct AppColors {
    QColor background;
    QColor card;
    QColor surface;
    QColor muted;
    QColor divider;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;

    static AppColors dark();
    static AppColors light();
};

} // namespace kestrow
