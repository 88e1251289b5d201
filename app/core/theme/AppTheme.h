// The theme QML draws with: the semantic colours, the brand colours and the sizes every screen shares,
// resolved from the user's choice, the desktop's own light or dark look and text size (both followed as
// they change), and the television flag.
//
// Every text colour reads at 4.5:1 or more against the backgrounds it is drawn on, and every filled button
// or bar keeps 4.5:1 under its white label. Bright colours that mark a state (a dial, an icon) stay as they
// are; text in such a colour takes textShade of it, the same hue made deep (or light) enough to read.
#pragma once

#include "core/theme/AppColors.h"
#include "core/theme/ColorSchemeSetting.h"
#include "core/theme/ReduceMotionSetting.h"
#include "core/theme/TextScaleSetting.h"
#include "core/theme/ThemeCubit.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class AppTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    // Whether the dark colours are in use.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // The television look: the dark theme with larger white text.
    Q_PROPERTY(bool tv READ tv CONSTANT)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
    // Selection, focus rings and icons, in every theme.
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    // Links and other text in the accent colour.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    // The fills under white labels: main buttons, and the failure and confirmation bars.
    Q_PROPERTY(QColor accentFill READ accentFill CONSTANT)
    Q_PROPERTY(QColor errorFill READ errorFill NOTIFY changed)
    Q_PROPERTY(QColor successFill READ successFill NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    // Confirmations (green message bars, passed checks).
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    // Between the two: something to look at, not yet a failure (a partial rating, a check not passed).
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    // Text that says the connection's state: protected, busy (connecting or disconnecting) or exposed. The
    // dial itself keeps the bright colours, which on the light theme would not read as text.
    Q_PROPERTY(QColor protectedText READ protectedText NOTIFY changed)
    Q_PROPERTY(QColor busyText READ busyText NOTIFY changed)
    Q_PROPERTY(QColor exposedText READ exposedText NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    // Every text size is multiplied by this: the desktop's text-scaling factor, times 1.4 on a television.
    Q_PROPERTY(qreal textScale READ textScale NOTIFY textScaleChanged)
    // Main buttons are full width and this high.
    Q_PROPERTY(int buttonHeight READ buttonHeight CONSTANT)
    // The desktop asks for less motion: animations jump to their end and nothing moves by itself.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    // systemDark: the desktop's own look when the mode is "system" and the desktop states no preference;
    // tv: the television theme; motion: the desktop's reduce-motion setting, none meaning motion stays on;
    // scheme: the desktop's light or dark preference, followed while the mode is "system"; textScale: the
    // desktop's text-scaling factor, none meaning texts keep their size.
    AppTheme(ThemeCubit& cubit, bool systemDark, bool tv, std::shared_ptr<ReduceMotionSetting> motion = {},
             std::shared_ptr<ColorSchemeSetting> scheme = {},
             std::shared_ptr<TextScaleSetting> textScale = {}, QObject* parent = nullptr);

    // How QML gets the registry's instance; the instance stays owned by C++.
    static AppTheme* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    bool dark() const;
    bool tv() const { return tv_; }
    const AppColors& colors() const;
    QColor background() const { return colors().background; }
    QColor card() const { return colors().card; }
    QColor surface() const { return colors().surface; }
    QColor muted() const { return colors().muted; }
    QColor divider() const { return colors().divider; }
    QColor textPrimary() const { return textOn(colors().textPrimary); }
    QColor textSecondary() const { return textOn(colors().textSecondary); }
    QColor textTertiary() const { return textOn(colors().textTertiary); }
    QColor accent() const { return QColor::fromRgba(0xFF0EA5E9); }
    QColor accentText() const { return textShade(accent()); }
    QColor accentFill() const { return fillUnderWhite(accent()); }
    QColor errorFill() const { return fillUnderWhite(error()); }
    QColor successFill() const { return fillUnderWhite(success()); }
    QColor primary() const;
    QColor secondary() const;
    QColor error() const;
    QColor success() const;
    QColor warning() const;
    QColor protectedText() const;
    QColor busyText() const { return warning(); }
    QColor exposedText() const { return error(); }
    QString fontFamily() const { return QStringLiteral("Inter"); }
    qreal textScale() const;
    int buttonHeight() const { return 52; }
    bool reduceMotion() const { return motion_ && motion_->reduceMotion(); }

    // The tint itself when it reads as text on the theme's background, card and surface, else the same hue,
    // darker on the light theme and lighter on the dark one, just far enough that it does.
    Q_INVOKABLE QColor textShade(const QColor& tint) const;
    // The colour itself when a white label reads on it, else the same hue just dark enough that it does.
    Q_INVOKABLE QColor fillUnderWhite(const QColor& colour) const;
    // The letter spacing a text is drawn with: the spacing asked for, but none for Arabic, whose letters
    // join, or Devanagari, whose letters hang from one line; spread apart, both break.
    Q_INVOKABLE qreal letterSpacing(const QString& text, qreal spacing) const;
    // The WCAG 2.1 contrast ratio of two opaque colours, 1 … 21.
    static double contrastRatio(const QColor& first, const QColor& second);
    // What normal-sized text needs; large text and marks need 3.
    static constexpr double kTextContrast = 4.5;

    // Whether the desktop currently looks dark, from the application palette.
    static bool desktopIsDark();

signals:
    void changed();
    void reduceMotionChanged();
    void textScaleChanged();

private:
    QColor textOn(const QColor& color) const;

    ThemeCubit& cubit_;
    bool systemDark_;
    bool tv_;
    std::shared_ptr<ReduceMotionSetting> motion_;
    std::shared_ptr<ColorSchemeSetting> scheme_;
    std::shared_ptr<TextScaleSetting> textScale_;
};

} // namespace kestrow
