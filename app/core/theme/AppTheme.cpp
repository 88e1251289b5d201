/*
 * Works out every theme value when it is asked for, from the mode, the desktop settings and the
 * television flag, so no resolved state can go stale. The constructor turns changes of those
 * sources into this object's signals, on which QML reads the properties again. Text and fill
 * shades are found by moving a colour's lightness until its measured contrast suffices.
 */
#include "core/theme/AppTheme.h"

#include "core/di/ServiceRegistry.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kestrow {

namespace {

// The step by which a shade's lightness moves: fine enough that a shade is barely deeper than it must be.
constexpr double kLightnessStep = 0.005;

// Undoes the sRGB gamma of each channel, then weights the channels by how bright the eye sees
// them. The weights add up to 1, so black gives 0 and white gives 1.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// Starts from 21, the highest ratio there is, so the first background can only lower it.
double lowestContrast(const QColor& colour, std::initializer_list<QColor> backgrounds) {
    double lowest = 21.0;
    for (const QColor& background : backgrounds)
        lowest = std::min(lowest, AppTheme::contrastRatio(colour, background));
    return lowest;
}

// The colour with its lightness moved towards `direction` (-1 darker, +1 lighter) until it keeps the text
// contrast against every background, or as far as lightness goes.
QColor shadeAgainst(const QColor& colour, std::initializer_list<QColor> backgrounds, int direction) {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    colour.getHslF(&hue, &saturation, &lightness);
    QColor shade = colour;
    // A colour that already has enough contrast skips the loop and keeps its lightness. The accent
    // 0xFF0EA5E9 starts near 0.484, so its first darker step is about 0.479.
    for (double l = lightness; lowestContrast(shade, backgrounds) < AppTheme::kTextContrast;) {
        // Clamping lands exactly on 0.0 or 1.0, which makes the equality test below reliable and
        // guarantees that the loop ends.
        l = std::clamp(l + direction * kLightnessStep, 0.0, 1.0);
        shade = QColor::fromHslF(hue, saturation, float(l));
        if (l == 0.0 || l == 1.0)
            break;
    }
    return shade.toRgb();
}

} // namespace

// The cubit is held by reference and must outlive the theme; each of the three settings may be
// null.
AppTheme::AppTheme(ThemeCubit& cubit, bool systemDark, bool tv, std::shared_ptr<ReduceMotionSetting> motion,
                   std::shared_ptr<ColorSchemeSetting> scheme, std::shared_ptr<TextScaleSetting> textScale,
                   QObject* parent)
    : QObject(parent)
    , cubit_(cubit)
    , systemDark_(systemDark)
    , tv_(tv)
    , motion_(std::move(motion))
    , scheme_(std::move(scheme))
    , textScale_(std::move(textScale)) {
    connect(&cubit_, &ThemeCubit::stateChanged, this, &AppTheme::changed);
    if (motion_)
        connect(motion_.get(), &ReduceMotionSetting::changed, this, &AppTheme::reduceMotionChanged);
    if (scheme_) {
        // With a fixed dark or light mode, dark() does not consult the desktop's preference, so
        // its change alters no colour.
        connect(scheme_.get(), &ColorSchemeSetting::changed, this, [this] {
            if (cubit_.mode() == ThemeCubit::Mode::System)
                emit changed();
        });
    }
    if (textScale_)
        connect(textScale_.get(), &TextScaleSetting::changed, this, &AppTheme::textScaleChanged);
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*) {
    AppTheme* theme = serviceRegistry().get<AppTheme>().get();
    // Otherwise the QML engine would take ownership of the returned object and delete it, although
    // shared pointers manage it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// The first source with an answer wins: television, explicit mode, desktop preference, then the
// look given at construction.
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

// The reference stays valid but names one set; call again after a theme change.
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
QColor AppTheme::protectedText() const {
    return dark() ? QColor::fromRgba(0xFF00FF87) : success();
}

// The factors multiply: a desktop factor of 1.25 on a television gives 1.75.
qreal AppTheme::textScale() const {
    const qreal desktop = textScale_ ? textScale_->factor() : 1.0;
    return desktop * (tv_ ? 1.4 : 1.0);
}

// All three backgrounds must pass. On the light theme the greyish background decides rather than
// the white card, since dark text contrasts less with it.
QColor AppTheme::textShade(const QColor& tint) const {
    const AppColors& theme = colors();
    return shadeAgainst(tint, {theme.background, theme.card, theme.surface}, dark() ? 1 : -1);
}

// Does not depend on the theme, which is why accentFill can be a CONSTANT property.
QColor AppTheme::fillUnderWhite(const QColor& colour) const {
    return shadeAgainst(colour, {QColor(Qt::white)}, -1);
}

// One letter of these scripts anywhere removes the spacing from the whole text, mixed text
// included.
qreal AppTheme::letterSpacing(const QString& text, qreal spacing) const {
    static const QRegularExpression joinedScripts(QStringLiteral("[\\x{0600}-\\x{06FF}\\x{0900}-\\x{097F}]"));
    return text.contains(joinedScripts) ? 0 : spacing;
}

// The brighter colour always goes on top, so argument order does not matter. White and black give
// 1.05 / 0.05 = 21.
double AppTheme::contrastRatio(const QColor& first, const QColor& second) {
    const double one = relativeLuminance(first);
    const double other = relativeLuminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// On a television every text is white.
QColor AppTheme::textOn(const QColor& color) const {
    return tv_ ? QColor(Qt::white) : color;
}

// Compares window with text instead of using a fixed threshold; equal lightness counts as light.
// It is a snapshot and needs the QGuiApplication to exist.
bool AppTheme::desktopIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace kestrow
