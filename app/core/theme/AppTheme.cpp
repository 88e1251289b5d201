#include "core/theme/AppTheme.h"

#include "core/di/ServiceRegistry.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

namespace kestrow {

AppTheme::AppTheme(ThemeCubit& cubit, bool systemDark, bool tv, std::shared_ptr<ReduceMotionSetting> motion,
                   QObject* parent)
    : QObject(parent)
    , cubit_(cubit)
    , systemDark_(systemDark)
    , tv_(tv)
    , motion_(std::move(motion)) {
    connect(&cubit_, &ThemeCubit::stateChanged, this, &AppTheme::changed);
    if (motion_)
        connect(motion_.get(), &ReduceMotionSetting::changed, this, &AppTheme::reduceMotionChanged);
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*) {
    AppTheme* theme = serviceRegistry().get<AppTheme>().get();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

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
    return systemDark_;
}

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

// On a television every text is white.
QColor AppTheme::textOn(const QColor& color) const {
    return tv_ ? QColor(Qt::white) : color;
}

bool AppTheme::desktopIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace kestrow
