/*
 * Resolves a language tag to a locale, and a locale to one of nine catalogue objects. One table
 * drives both the list of supported codes and the lookup, so the two cannot disagree. Locales are
 * matched by language code alone, and a catalogue is constructed only when its language is first
 * asked for.
 */
#include "AppL10nLoader.h"

#include "core/i18n/UnsupportedLocaleError.h"
#include "l10n/gen/AppL10nAr.h"
#include "l10n/gen/AppL10nDe.h"
#include "l10n/gen/AppL10nEn.h"
#include "l10n/gen/AppL10nEs.h"
#include "l10n/gen/AppL10nFr.h"
#include "l10n/gen/AppL10nHi.h"
#include "l10n/gen/AppL10nPt.h"
#include "l10n/gen/AppL10nRu.h"
#include "l10n/gen/AppL10nZh.h"

#include <QJSEngine>
#include <algorithm>
#include <array>

namespace kestrow {

namespace {

// Each instantiation has its own static object. The table stores pointers to these functions, so
// it can be constexpr without constructing a catalogue.
template <typename Catalogue>
AppL10n& catalogue() {
    static Catalogue instance;
    // However QML comes to hold a catalogue, it must never try to delete this static object.
    [[maybe_unused]] static const bool cppOwned = [] {
        QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
        return true;
    }();
    return instance;
}

struct Language {
    QStringView code;
    AppL10n& (*catalogue)();
};

// In the order of supportedLanguageCodes.
constexpr std::array<Language, 9> kLanguages{{
    {u"ar", &catalogue<AppL10nAr>},
    {u"de", &catalogue<AppL10nDe>},
    {u"en", &catalogue<AppL10nEn>},
    {u"es", &catalogue<AppL10nEs>},
    {u"fr", &catalogue<AppL10nFr>},
    {u"hi", &catalogue<AppL10nHi>},
    {u"pt", &catalogue<AppL10nPt>},
    {u"ru", &catalogue<AppL10nRu>},
    {u"zh", &catalogue<AppL10nZh>},
}};

// Matching ignores case, so "IW" also becomes "he"; any other code comes back unchanged.
QString replaceWithdrawnCode(QStringView language) {
    static constexpr std::array<std::pair<QStringView, QStringView>, 5> kReplacements{{
        {u"iw", u"he"},
        {u"in", u"id"},
        {u"ji", u"yi"},
        {u"jw", u"jv"},
        {u"mo", u"ro"},
    }};
    for (const auto& [withdrawn, current] : kReplacements) {
        if (language.compare(withdrawn, Qt::CaseInsensitive) == 0)
            return current.toString();
    }
    return language.toString();
}

} // namespace

const QStringList& supportedLanguageCodes() {
    static const QStringList codes = [] {
        QStringList list;
        for (const Language& language : kLanguages)
            list.append(language.code.toString());
        return list;
    }();
    return codes;
}

QString languageCodeOf(const QLocale& locale) {
    return QLocale::languageToCode(locale.language());
}

QLocale localeForTag(QStringView tag) {
    const auto separator =
        std::find_if(tag.begin(), tag.end(), [](QChar c) { return c == u'-' || c == u'_'; });
    // For "iw_IL" end is 2, giving "he" + "_IL". Without a separator find_if returns the tag's
    // end, so the whole tag is the language and the remainder is empty.
    const qsizetype end = separator - tag.begin();
    return QLocale(replaceWithdrawnCode(tag.first(end)) + tag.sliced(end).toString());
}

bool isSupported(const QLocale& locale) {
    return supportedLanguageCodes().contains(languageCodeOf(locale));
}

AppL10n& lookupAppL10n(const QLocale& locale) {
    const QString code = languageCodeOf(locale);
    for (const Language& language : kLanguages) {
        if (language.code == code)
            return language.catalogue();
    }
    // Reached when no table code equals the locale's, as with "C"; callers that cannot handle the
    // exception must test isSupported first.
    throw UnsupportedLocaleError(locale);
}

} // namespace kestrow
