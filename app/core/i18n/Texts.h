// Where QML reads its texts: the message catalogue of the application's current language.
//
// QML binds to Texts.current.<key>. The catalogues' texts never change, but switching the language
// replaces the catalogue and announces it, so every such binding reads its text again and the open screens
// show the new language without being rebuilt. One instance serves the whole process, C++ and every QML
// engine alike; it starts with the English catalogue until the language choice sets the locale.
#pragma once

#include "l10n/gen/AppL10n.h"

#include <QLocale>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// The catalogue of the current language; never null.
    Q_PROPERTY(kestrow::AppL10n* current READ current NOTIFY currentChanged)

public:
    static Texts& instance();
    // How QML gets the instance; the instance stays owned by C++.
    static Texts* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    AppL10n* current() const { return current_; }

    // Shows the texts of the locale's language from now on; currentChanged follows only when that is a
    // different catalogue. Throws UnsupportedLocaleError for a locale isSupported rejects, keeping the
    // current texts.
    void setLocale(const QLocale& locale);

signals:
    void currentChanged();

private:
    Texts();

    AppL10n* current_;
};

} // namespace kestrow
