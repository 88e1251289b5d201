// The error of asking the message catalogue for a language it does not have. The loader only ever asks
// for supported locales, so meeting this error means a caller skipped isSupported: a programming error,
// thrown like the registry's, not a condition the screens handle.
#pragma once

#include <QLocale>
#include <stdexcept>

namespace kestrow {

class UnsupportedLocaleError : public std::invalid_argument {
public:
    explicit UnsupportedLocaleError(const QLocale& locale);

    const QLocale& locale() const { return locale_; }

private:
    QLocale locale_;
};

} // namespace kestrow
