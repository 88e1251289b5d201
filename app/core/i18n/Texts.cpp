/*
 * Points at the current language's catalogue and signals when that pointer changes.
 */
#include "Texts.h"

#include "core/i18n/AppL10nLoader.h"

#include <QJSEngine>

namespace kestrow {

Texts::Texts()
    : current_(&lookupAppL10n(QLocale(QLocale::English))) {}

Texts& Texts::instance() {
    static Texts texts;
    return texts;
}

Texts* Texts::create(QQmlEngine*, QJSEngine*) {
    Texts* texts = &instance();
    QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
    return texts;
}

void Texts::setLocale(const QLocale& locale) {
    AppL10n* catalogue = &lookupAppL10n(locale);
    // Each language has one catalogue object, so going from pt_BR to pt_PT compares equal and
    // emits nothing.
    if (catalogue == current_)
        return;
    current_ = catalogue;
    emit currentChanged();
}

} // namespace kestrow
