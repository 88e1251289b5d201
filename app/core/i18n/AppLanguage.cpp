/*
 * Holds the fixed list of languages offered to the user, built on the first call and shared by
 * reference. Its codes are the nine the catalogue loader supports, in another order; a code
 * without a catalogue could be chosen, but the interface would show Arabic.
 */
#include "core/i18n/AppLanguage.h"

namespace kestrow {

const QList<AppLanguage>& appLanguages() {
    static const QList<AppLanguage> languages{
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Spanish"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("French"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese"), QStringLiteral("Português")},
        {QStringLiteral("ru"), QStringLiteral("Russian"), QStringLiteral("Русский")},
        {QStringLiteral("ar"), QStringLiteral("Arabic"), QStringLiteral("العربية")},
        {QStringLiteral("hi"), QStringLiteral("Hindi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("zh"), QStringLiteral("Chinese"), QStringLiteral("中文")},
    };
    return languages;
}

} // namespace kestrow
