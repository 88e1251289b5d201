/*
 * Resolves the theme down to one question, dark or light, and derives the colours from the answer
 * on each read. Nothing is cached, so the constructor only has to relay the sources' change
 * signals for QML to read the properties again.
 */
#include "core/theme/AppTheme.h"

#include "core/di/ServiceRegistry.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

namespace kestrow {

// The cubit is held by reference and must outlive the theme; both desktop settings may be null.
AppTheme::AppTheme(ThemeCubit& cubit, bool systemDark, bool tv, std::shared_ptr<ReduceMotionSetting> motion,
                   std::shared_ptr<ColorSchemeSetting> scheme, QObject* parent)
    : QObject(parent)
    , cubit_(cubit)
    , systemDark_(systemDark)
    , tv_(tv)
    , motion_(std::move(motion))
    , scheme_(std::move(scheme)) {
    connect(&cubit_, &ThemeCubit::stateChanged, this, &AppTheme::changed);
    if (motion_)
        connect(motion_.get(), &ReduceMotionSetting::changed, this, &AppTheme::reduceMotionChanged);
    if (scheme_) {
        connect(scheme_.get(), &ColorSchemeSetting::changed, this, [this] {
            // With a fixed light or dark mode the desktop's preference has no effect, so no change
            // is announced.
            if (cubit_.mode() == ThemeCubit::Mode::System)
                emit changed();
        });
    }
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*) {
    AppTheme* theme = serviceRegistry().get<AppTheme>().get();
    // Without this the QML engine would take ownership and could delete an object the registry
    // still holds.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// The first source with an answer wins: television, the user's choice, the desktop's stated
// preference, then the look given at construction. In system mode a stated preference for light
// gives false even if systemDark_ is true; only an absent preference falls back to it.
bool AppTheme::dark() const {
    if (tv_)
        return true;
    switch (cubit_.mode()) {
    case ThemeCubit::Mode::Dark:
        return true;
    case ThemeCubit::Mode::Light:
        return false;
    case ThemeCubit::Mode::System:
        break;
    }
    const std::optional<bool> preference = scheme_ ? scheme_->prefersDark() : std::nullopt;
    return preference.value_or(systemDark_);
}

// Both palettes are built once and live until the program ends, so the returned reference stays
// valid across theme changes.
const AppColors& AppTheme::colors() const {
    static const AppColors darkColors = AppColors::dark();
    static const AppColors lightColors = AppColors::light();
    return dark() ? darkColors : lightColors;
}

QColor AppTheme::primary() const {
    return QColor::fromRgba(dark() ? 0xFF00F0FF : 0xFF0284C7);
}
QColor AppTheme::secondary() const {
    return QColor::fromRgba(dark() ? 0xFF00FF87 : 0xFF047857);
}
QColor AppTheme::error() const {
    return QColor::fromRgba(dark() ? 0xFFFF2D55 : 0xFFB91C1C);
}
QColor AppTheme::success() const {
    return QColor::fromRgba(dark() ? 0xFF10B981 : 0xFF047857);
}
QColor AppTheme::warning() const {
    return QColor::fromRgba(dark() ? 0xFFFFB800 : 0xFFB45309);
}

// On a television every text is white.
QColor AppTheme::textOn(const QColor& color) const {
    return tv_ ? QColor(Qt::white) : color;
}

bool AppTheme::desktopIsDark() {
    const QPalette palette = QGuiApplication::palette();
    // A window darker than its text means a dark look; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace kestrow
