/*
 * Holds the chosen theme mode and mirrors it to the preference store. Loading and choosing both
 * end in apply(), which signals only a real change; only choosing writes.
 */
#include "core/theme/ThemeCubit.h"

#include "core/storage/PreferenceStore.h"

namespace kestrow {

ThemeCubit::ThemeCubit(PreferenceStore& preferences, QObject* parent)
    : QObject(parent)
    , preferences_(preferences) {}

QString ThemeCubit::nameOf(Mode mode) {
    switch (mode) {
    case Mode::Light:
        return QStringLiteral("light");
    case Mode::Dark:
        return QStringLiteral("dark");
    case Mode::System:
        break;
    }
    return QStringLiteral("system");
}

void ThemeCubit::load() {
    const std::optional<QString> stored = preferences_.getString(kPreferenceKey);
    if (!stored)
        return;
    // Matching goes through nameOf(), the same names setTheme() writes: a stored "dark" fails
    // "system" and "light" and matches the third mode; "Dark" matches none.
    for (Mode mode : {Mode::System, Mode::Light, Mode::Dark}) {
        if (*stored == nameOf(mode)) {
            apply(mode);
            return;
        }
    }
}

void ThemeCubit::setTheme(Mode mode) {
    apply(mode);
    // A failed write keeps the choice for this run; the next start falls back to the stored one.
    (void)preferences_.setString(kPreferenceKey, nameOf(mode));
}

void ThemeCubit::apply(Mode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    emit stateChanged(mode_);
}

} // namespace kestrow
