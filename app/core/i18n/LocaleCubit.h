// The user's language choice, stored under "app_locale", and the language the interface is shown in.
//
// With no choice the interface follows the system: the first of its preferred languages that the
// catalogue has, else Arabic, the first supported language (not English); the C and POSIX locales, which
// choose no language, count as English. Every change takes effect at once: the QML texts switch to the new
// catalogue and the application's layout direction follows the language, so the whole window mirrors for
// Arabic. Process-wide; QML reaches it as the singleton Language.
#pragma once

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class PreferenceStore;

class LocaleCubit : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Language)
    QML_SINGLETON
    /// The chosen language's code; empty while the system's languages decide.
    Q_PROPERTY(QString chosen READ chosenCode NOTIFY stateChanged)
    /// The code of the language the interface is shown in; always one of the supported ones.
    Q_PROPERTY(QString language READ languageCode NOTIFY stateChanged)
    /// The choosable languages in the picker's order, each a map of code, englishName and nativeName.
    Q_PROPERTY(QVariantList languages READ languageList CONSTANT)
    /// Whether the interface is laid out from right to left (Arabic).
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY stateChanged)

public:
    static inline const QString kPreferenceKey = QStringLiteral("app_locale");

    // systemLanguages: the system's preferred languages as tags ("de-AT", "pt_BR"), most wanted first.
    LocaleCubit(PreferenceStore& preferences, QStringList systemLanguages, QObject* parent = nullptr);
    // The system's preferred languages as Qt reports them.
    static QStringList systemLanguages();

    // How QML gets the registry's instance; the instance stays owned by C++.
    static LocaleCubit* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // The chosen locale, reduced to its language; nothing while the system's languages decide.
    const std::optional<QLocale>& locale() const { return locale_; }
    QString chosenCode() const;
    QLocale displayedLocale() const;
    QString languageCode() const;
    Qt::LayoutDirection layoutDirection() const { return displayedLocale().textDirection(); }
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    QVariantList languageList() const;

    // A non-empty stored code becomes the chosen locale; nothing stored leaves the state as it is.
    void load();
    // Takes effect at once; nothing removes the stored choice, a locale stores its language code.
    void setLocale(std::optional<QLocale> locale);
    // QML's form of setLocale: a language code, or an empty text for the system default.
    Q_INVOKABLE void choose(const QString& code);

signals:
    void stateChanged();

private:
    void apply(std::optional<QLocale> locale);
    void show() const;

    PreferenceStore& preferences_;
    QStringList systemLanguages_;
    std::optional<QLocale> locale_;
};

} // namespace kestrow
