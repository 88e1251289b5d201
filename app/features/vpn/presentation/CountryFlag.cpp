// Country codes to regional-indicator pairs.
#include "CountryFlag.h"

namespace kestrow {

namespace {

// Regional indicator symbol letter A (U+1F1E6) minus 'A'.
constexpr char32_t kRegionalIndicatorOffset = 127397;

} // namespace

QString CountryFlag::of(const QString& countryCode) {
    if (countryCode.size() != 2)
        return globe;
    char32_t symbols[2];
    for (int i = 0; i < 2; ++i) {
        const char16_t letter = countryCode.at(i).unicode();
        const bool lower = letter >= u'a' && letter <= u'z';
        if (!lower && !(letter >= u'A' && letter <= u'Z'))
            return globe;
        symbols[i] = char32_t(lower ? letter - (u'a' - u'A') : letter) + kRegionalIndicatorOffset;
    }
    return QString::fromUcs4(symbols, 2);
}

} // namespace kestrow
