// The user's theme choice (system, light or dark), stored under "theme_mode". Process-wide: the root
// view loads it once and the settings change it.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class PreferenceStore;

class ThemeCubit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the process-wide instance is made at start-up")
    // The chosen mode; "system" follows the desktop.
    Q_PROPERTY(Mode mode READ mode NOTIFY stateChanged)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static inline const QString kPreferenceKey = QStringLiteral("theme_mode");

    explicit ThemeCubit(PreferenceStore& preferences, QObject* parent = nullptr);

    Mode mode() const { return mode_; }

    // "system", "light" or "dark" become the mode; any other stored value, or none, changes nothing.
    void load();
    // Takes effect at once; the choice is then stored.
    Q_INVOKABLE void setTheme(kestrow::ThemeCubit::Mode mode);

    static QString nameOf(Mode mode);

signals:
    void stateChanged(kestrow::ThemeCubit::Mode mode);

private:
    void apply(Mode mode);

    PreferenceStore& preferences_;
    Mode mode_ = Mode::System;
};

} // namespace kestrow
