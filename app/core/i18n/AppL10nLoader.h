// The message catalogue's loader: which locales it supports and which catalogue a locale gets.
//
// Only the language counts. The country and script are ignored, so Brazilian and European Portuguese
// both get the Portuguese texts and traditional Chinese gets the Chinese ones.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestrow {

class AppL10n;

// The supported language codes in the order a locale is matched against them and in which the application
// offers them to the platform: "ar", "de", "en", "es", "fr", "hi", "pt", "ru", "zh".
const QStringList& supportedLanguageCodes();

// The locale's language code as the platform spells it today ("de" for de_AT, "he" for a locale made
// from "iw", "C" for the C locale).
QString languageCodeOf(const QLocale& locale);

// The locale a language tag names ("pt-BR", "zh_TW", "de"), after replacing the withdrawn language codes
// the platforms still hand out: "iw" → "he", "in" → "id", "ji" → "yi", "jw" → "jv", "mo" → "ro". QLocale
// knows all of them but "jw", which it would read as the C locale. Stored language choices and the
// system's preferred languages are such tags.
QLocale localeForTag(QStringView tag);

// Whether the locale's language is one of the supported ones.
bool isSupported(const QLocale& locale);

// The catalogue of the locale's language. It is available at once, holds no state and lives as long as
// the process, so every caller asking for one language shares one object. Throws UnsupportedLocaleError,
// naming the locale, when isSupported is false for it.
AppL10n& lookupAppL10n(const QLocale& locale);

} // namespace kestrow
