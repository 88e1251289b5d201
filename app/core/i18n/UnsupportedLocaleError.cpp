/*
 * Builds the whole message before the base class is constructed, naming the locale, its language
 * code and the supported codes, then keeps the locale for handlers.
 */
#include "UnsupportedLocaleError.h"

#include "core/i18n/AppL10nLoader.h"

namespace kestrow {

UnsupportedLocaleError::UnsupportedLocaleError(const QLocale& locale)
    : std::invalid_argument(
          QStringLiteral("The message catalogue has no texts for the locale \"%1\" "
                         "(language \"%2\"); it supports %3")
              .arg(locale.name(), languageCodeOf(locale), supportedLanguageCodes().join(QStringLiteral(", ")))
              .toStdString())
    , locale_(locale) {}

} // namespace kestrow
