// The flag emoji of a two-letter country code, for server lists.
#pragma once

#include <QString>

namespace kestrow {

class CountryFlag {
public:
    static inline const QString globe = QStringLiteral("🌐");

    // The pair of regional-indicator symbols for the code's letters, in either case ("de" and "DE" both
    // give the German flag). Anything but exactly two ASCII letters gives the globe: other characters
    // would turn into symbols that are no flag at all.
    static QString of(const QString& countryCode);
};

} // namespace kestrow
