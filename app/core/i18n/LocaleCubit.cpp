#include "core/i18n/LocaleCubit.h"

#include "core/di/ServiceRegistry.h"
#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/AppLanguage.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"

#include <QGuiApplication>
#include <QJSEngine>

namespace kestrow {

namespace {

// The C and POSIX locales (the default of containers and system services) choose no language at all;
// they mean the program's own, English, not an unsupported language.
bool namesNoLanguage(const QString& tag) {
    return tag == u"C" || tag == u"POSIX" || tag.startsWith(u"C.") ||
           localeForTag(tag).language() == QLocale::C;
}

} // namespace

LocaleCubit::LocaleCubit(PreferenceStore& preferences, QStringList systemLanguages, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , systemLanguages_(std::move(systemLanguages)) {
    show();
}

QStringList LocaleCubit::systemLanguages() {
    return QLocale::system().uiLanguages();
}

LocaleCubit* LocaleCubit::create(QQmlEngine*, QJSEngine*) {
    LocaleCubit* cubit = serviceRegistry().get<LocaleCubit>().get();
    QJSEngine::setObjectOwnership(cubit, QJSEngine::CppOwnership);
    return cubit;
}

QString LocaleCubit::chosenCode() const {
    return locale_ ? languageCodeOf(*locale_) : QString();
}

QLocale LocaleCubit::displayedLocale() const {
    // A choice, even one the catalogue lacks (a hand-edited preference), stands in for the system's list,
    // so that an unusable choice shows the first supported language rather than the system's.
    const QList<QLocale> wanted = [this] {
        if (locale_)
            return QList<QLocale>{*locale_};
        QList<QLocale> locales;
        for (const QString& tag : systemLanguages_)
            locales.append(namesNoLanguage(tag) ? QLocale(QLocale::English) : localeForTag(tag));
        return locales;
    }();
    for (const QLocale& locale : wanted) {
        if (isSupported(locale))
            return QLocale(languageCodeOf(locale));
    }
    return QLocale(supportedLanguageCodes().first());
}

QString LocaleCubit::languageCode() const {
    return languageCodeOf(displayedLocale());
}

QVariantList LocaleCubit::languageList() const {
    QVariantList list;
    for (const AppLanguage& language : appLanguages()) {
        list.append(QVariantMap{{QStringLiteral("code"), language.code},
                                {QStringLiteral("englishName"), language.englishName},
                                {QStringLiteral("nativeName"), language.nativeName}});
    }
    return list;
}

void LocaleCubit::load() {
    const std::optional<QString> stored = preferences_.getString(kPreferenceKey);
    if (stored && !stored->isEmpty())
        apply(localeForTag(*stored));
}

void LocaleCubit::setLocale(std::optional<QLocale> locale) {
    apply(locale);
    // A failed write keeps the choice for this run; the next start falls back to the stored one.
    if (locale)
        (void)preferences_.setString(kPreferenceKey, languageCodeOf(*locale));
    else
        (void)preferences_.remove(kPreferenceKey);
}

void LocaleCubit::choose(const QString& code) {
    setLocale(code.isEmpty() ? std::nullopt : std::optional<QLocale>(localeForTag(code)));
}

void LocaleCubit::apply(std::optional<QLocale> locale) {
    // Only the language is stored, so only the language is kept: the state now is the state after a
    // restart, and "de_AT" then "de" is no change.
    if (locale)
        locale = localeForTag(languageCodeOf(*locale));
    if (locale == locale_)
        return;
    locale_ = std::move(locale);
    show();
    emit stateChanged();
}

void LocaleCubit::show() const {
    const QLocale displayed = displayedLocale();
    Texts::instance().setLocale(displayed);
    QGuiApplication::setLayoutDirection(displayed.textDirection());
}

} // namespace kestrow
