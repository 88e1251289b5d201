// The texts of every language: complete, translated, and shaped like the English ones where screens join
// them with other texts.
#include "l10n/gen/AppL10n.h"

#include "core/i18n/AppL10nLoader.h"

#include <QFile>
#include <QMetaProperty>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace kestrow;

namespace {

// Texts that may read the same as in English: the name of the service, the measurement terms and units
// speed tests keep in English, the measuring service's name, and "Notifications", which French spells the
// same.
const QStringList kMayEqualEnglish = {
    QStringLiteral("vpn"),           QStringLiteral("ping"),
    QStringLiteral("jitter"),        QStringLiteral("upload"),
    QStringLiteral("download"),      QStringLiteral("statUpload"),
    QStringLiteral("statDownload"),  QStringLiteral("megabitsPerSecond"),
    QStringLiteral("milliseconds"),  QStringLiteral("speedTestProvider"),
    QStringLiteral("notifications"), QStringLiteral("menu"),
};

// Starting at propertyOffset() leaves out what AppL10n inherits, such as QObject's objectName, so
// each entry is a text key. The list follows the order of declaration, which the comparison with
// the ARB file depends on.
QList<QMetaProperty> keyProperties() {
    QList<QMetaProperty> properties;
    const QMetaObject& meta = AppL10n::staticMetaObject;
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index)
        properties.append(meta.property(index));
    return properties;
}

// A property that cannot be read gives an invalid QVariant and so an empty string, which
// everyKeyHasATextInEveryLanguage() reports.
QString text(const QMetaProperty& property, const AppL10n& catalogue) {
    return property.read(&catalogue).toString();
}

// The reference is passed on, so this relies on lookupAppL10n() returning a catalogue that
// outlives the call.
const AppL10n& english() {
    return lookupAppL10n(QLocale(QLocale::English));
}

// front() may not be called on an empty string, hence the test before it. isSpace() also accepts
// the no-break space, so a translation may use one at its edge.
bool startsWithSpace(const QString& text) {
    return !text.isEmpty() && text.front().isSpace();
}
bool endsWithSpace(const QString& text) {
    return !text.isEmpty() && text.back().isSpace();
}

} // namespace

// The tests walk keyProperties() instead of naming keys, so a new key is covered at once. What has
// to be kept by hand are the two fixed counts and kMayEqualEnglish.
class AppL10nTest : public QObject {
    Q_OBJECT

private slots:
    void theCatalogueHasTheKeysOfTheEnglishArbFileInItsOrder() {
        // The folder comes from the environment. When the variable is unset the path becomes
        // "/en.arb", and the failed open shows it in the message.
        QFile file(qEnvironmentVariable("KESTROW_L10N_DIR") + QStringLiteral("/en.arb"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // ordered_json keeps the members in file order. The plain json type would sort them by
        // name and make the comparison of order below meaningless.
        const auto arb = nlohmann::ordered_json::parse(file.readAll().toStdString());
        QStringList keys;
        for (const auto& [key, value] : arb.items()) {
            // In an ARB file the names that begin with '@' hold metadata and not texts, so they
            // have no property.
            if (!key.starts_with('@'))
                keys.append(QString::fromStdString(key));
        }
        QStringList properties;
        for (const QMetaProperty& property : keyProperties())
            properties.append(QString::fromLatin1(property.name()));
        QCOMPARE(properties, keys);
        // The lists above would still agree if a key vanished from both sides. The fixed number
        // notices that, and has to be changed together with the keys.
        QCOMPARE(properties.size(), 308);
    }

    // Rows shared by name. Qt Test does not run slots that end in _data as tests, so this one
    // needs no test of its own.
    void languages_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : supportedLanguageCodes())
            QTest::newRow(qPrintable(code)) << code;
    }

    // Qt Test finds the rows of a test by its name plus "_data", which is why these one-line
    // forwarders exist.
    void everyKeyHasATextInEveryLanguage_data() { languages_data(); }
    void everyKeyHasATextInEveryLanguage() {
        QFETCH(QString, code);
        const AppL10n& catalogue = lookupAppL10n(QLocale(code));
        for (const QMetaProperty& property : keyProperties()) {
            QVERIFY2(property.isReadable() && property.isConstant(), property.name());
            // Trimmed first, so a text made of blanks counts as missing.
            QVERIFY2(!text(property, catalogue).trimmed().isEmpty(), property.name());
        }
    }

    // English is left out because it would be compared with itself, and the test for untranslated
    // texts would then list nearly every key.
    void translations_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : supportedLanguageCodes()) {
            if (code != u"en")
                QTest::newRow(qPrintable(code)) << code;
        }
    }

    void everyLanguageTranslatesTheEnglishTexts_data() { translations_data(); }
    void everyLanguageTranslatesTheEnglishTexts() {
        QFETCH(QString, code);
        const AppL10n& catalogue = lookupAppL10n(QLocale(code));
        // Collected instead of failing at the first, so one run names all the texts a language
        // still lacks.
        QStringList untranslated;
        for (const QMetaProperty& property : keyProperties()) {
            const QString key = QString::fromLatin1(property.name());
            if (!kMayEqualEnglish.contains(key) && text(property, catalogue) == text(property, english()))
                untranslated.append(key);
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral(", "))));
    }

    // Screens put "Already have an account? " before a link and " and " between two links, so a lost
    // or added space runs words together or splits them.
    void theSpacesAtEitherEndMatchEnglish_data() { translations_data(); }
    void theSpacesAtEitherEndMatchEnglish() {
        QFETCH(QString, code);
        const AppL10n& catalogue = lookupAppL10n(QLocale(code));
        int joined = 0;
        for (const QMetaProperty& property : keyProperties()) {
            const QString original = text(property, english());
            const QString translated = text(property, catalogue);
            // Only the presence of a space is compared, not how many there are or of which kind.
            QVERIFY2(startsWithSpace(translated) == startsWithSpace(original), property.name());
            QVERIFY2(endsWithSpace(translated) == endsWithSpace(original), property.name());
            joined += startsWithSpace(original) || endsWithSpace(original);
        }
        // Shows that the loop had something to compare: if English lost its outer spaces, the
        // checks above would pass for translations that lost them too. A text counts once even
        // with a space at both ends, so " and " adds 1 and not 2.
        QCOMPARE(joined, 4);
    }

    void theEllipsisCharacterIsKept_data() { translations_data(); }
    // The single character is required, so a translation ending in three full stops fails. The
    // rule runs one way: a translation may have an ellipsis where English has none.
    void theEllipsisCharacterIsKept() {
        QFETCH(QString, code);
        const AppL10n& catalogue = lookupAppL10n(QLocale(code));
        for (const QMetaProperty& property : keyProperties()) {
            if (text(property, english()).contains(u'…'))
                QVERIFY2(text(property, catalogue).contains(u'…'), property.name());
        }
    }

    void brandNamesStayUntranslated_data() { translations_data(); }
    void brandNamesStayUntranslated() {
        QFETCH(QString, code);
        const AppL10n& catalogue = lookupAppL10n(QLocale(code));
        const QStringList brands = {QStringLiteral("Kestrow VPN"), QStringLiteral("Google"),
                                    QStringLiteral("Apple")};
        for (const QMetaProperty& property : keyProperties()) {
            for (const QString& brand : brands) {
                // The name must appear letter for letter, but it may carry an ending, since
                // contains() also finds it inside a longer word.
                if (text(property, english()).contains(brand))
                    QVERIFY2(text(property, catalogue).contains(brand), property.name());
            }
        }
    }
};

QTEST_GUILESS_MAIN(AppL10nTest)
#include "AppL10nTest.moc"
