// The languages the user can choose from, in the order the language picker lists them. Each carries its
// English name and its name in its own language, so that a user who cannot read the current language
// still finds theirs.
#pragma once

#include <QList>
#include <QString>

namespace kestrow {

struct AppLanguage {
    QString code;
    QString englishName;
    QString nativeName;
};

// en, es, fr, de, pt, ru, ar, hi, zh.
const QList<AppLanguage>& appLanguages();

} // namespace kestrow
