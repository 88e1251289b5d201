// Which locales the catalogue's loader supports and which language's texts a locale gets.
#include "core/i18n/AppL10nLoader.h"

#include "core/i18n/UnsupportedLocaleError.h"
#include "l10n/gen/AppL10n.h"

#include <QTest>

using namespace kestrow;

class AppL10nLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // The comparison includes the order, which is alphabetical by code, so a new language has to
    // be added at its place here too.
    void theNineLanguagesInTheirOrder() {
        const QStringList expected = {"ar", "de", "en", "es", "fr", "hi", "pt", "ru", "zh"};
        QCOMPARE(supportedLanguageCodes(), expected);
    }

    // Country and script must not affect the choice: pt_BR and pt_PT share one catalogue, and so
    // do zh_CN and zh_Hant_HK. The expected value is the class name with its namespace.
    void onlyTheLanguageChoosesTheCatalogue_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                              << "kestrow::AppL10nPt";
        QTest::newRow("European Portuguese") << "pt_PT"
                                             << "kestrow::AppL10nPt";
        QTest::newRow("Austrian German") << "de_AT"
                                         << "kestrow::AppL10nDe";
        QTest::newRow("traditional Chinese in Taiwan") << "zh_TW"
                                                       << "kestrow::AppL10nZh";
        QTest::newRow("traditional Chinese script") << "zh_Hant_HK"
                                                    << "kestrow::AppL10nZh";
        QTest::newRow("simplified Chinese") << "zh_CN"
                                            << "kestrow::AppL10nZh";
        QTest::newRow("Egyptian Arabic") << "ar_EG"
                                         << "kestrow::AppL10nAr";
        QTest::newRow("British English") << "en_GB"
                                         << "kestrow::AppL10nEn";
        // This row uses a hyphen, the others an underscore; QLocale reads both.
        QTest::newRow("Mexican Spanish") << "es-MX"
                                         << "kestrow::AppL10nEs";
        QTest::newRow("Canadian French") << "fr_CA"
                                         << "kestrow::AppL10nFr";
        QTest::newRow("Hindi") << "hi"
                               << "kestrow::AppL10nHi";
        QTest::newRow("Russian in Ukraine") << "ru_UA"
                                            << "kestrow::AppL10nRu";
    }
    void onlyTheLanguageChoosesTheCatalogue() {
        QFETCH(QString, tag);
        QFETCH(QString, catalogue);
        const QLocale locale(tag);
        QVERIFY(isSupported(locale));
        // metaObject() is virtual, so it names the class of the object behind the returned
        // reference. This relies on each catalogue class having its own Q_OBJECT; without it the
        // name of the base class would appear.
        QCOMPARE(QString::fromLatin1(lookupAppL10n(locale).metaObject()->className()), catalogue);
    }

    void localesOfOneLanguageShareItsCatalogue() {
        // Addresses are compared, so both lookups must return the very same object, not two equal
        // ones.
        QCOMPARE(&lookupAppL10n(QLocale(QStringLiteral("pt_BR"))),
                 &lookupAppL10n(QLocale(QStringLiteral("pt"))));
        // Without this check, a lookup that returned one object for every language would pass.
        QVERIFY(&lookupAppL10n(QLocale(QStringLiteral("pt"))) !=
                &lookupAppL10n(QLocale(QStringLiteral("es"))));
    }

    // These two-letter codes were replaced in ISO 639, but older systems and saved settings may
    // still hold them. A country after the code must not prevent the replacement.
    void withdrawnLanguageCodesAreReplaced_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("language");
        QTest::newRow("iw") << "iw"
                            << "he";
        QTest::newRow("iw with a country") << "iw_IL"
                                           << "he";
        QTest::newRow("in") << "in"
                            << "id";
        QTest::newRow("ji") << "ji"
                            << "yi";
        QTest::newRow("jw") << "jw"
                            << "jv";
        // Capitals and a hyphen are accepted too: "JW-ID" gives "jv".
        QTest::newRow("jw in capitals with a country") << "JW-ID"
                                                       << "jv";
        QTest::newRow("mo") << "mo"
                            << "ro";
    }
    void withdrawnLanguageCodesAreReplaced() {
        QFETCH(QString, tag);
        QFETCH(QString, language);
        const QLocale locale = localeForTag(tag);
        QCOMPARE(languageCodeOf(locale), language);
        // None of the replacement languages is among the nine, so a corrected code must still be
        // reported as unsupported.
        QVERIFY(!isSupported(locale));
    }

    void aTagKeepsItsCountryAndScript_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("language only") << "de" << QLocale(QLocale::German);
        QTest::newRow("with a hyphen") << "pt-BR" << QLocale(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("with an underscore") << "de_AT" << QLocale(QLocale::German, QLocale::Austria);
        // Script and country are both given, so neither may be dropped or taken for the other.
        QTest::newRow("with a script")
            << "zh_Hant_TW" << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    }
    void aTagKeepsItsCountryAndScript() {
        QFETCH(QString, tag);
        QFETCH(QLocale, locale);
        // QLocale's equality covers language, script and country, so losing one of them fails the
        // row.
        QCOMPARE(localeForTag(tag), locale);
    }

    // The second column is a part of the error text that must tell the reader which locale was
    // refused.
    void anUnsupportedLocaleFailsNamingIt_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("named");
        // Qt already turns the old code into Hebrew when it builds the locale, so the message can
        // only name "he".
        QTest::newRow("iw, read as Hebrew") << QLocale(QStringLiteral("iw")) << "language \"he\"";
        QTest::newRow("Italian") << QLocale(QStringLiteral("it_IT")) << "\"it_IT\"";
        // QLocale fills in a country here and calls itself "ja_JP", so the message has to state
        // the language code separately from the full name.
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese) << "language \"ja\"";
        // The C locale stands for no language, so it is named by its own name, "C".
        QTest::newRow("C locale") << QLocale::c() << "\"C\"";
    }
    void anUnsupportedLocaleFailsNamingIt() {
        QFETCH(QLocale, locale);
        QFETCH(QString, named);
        QVERIFY(!isSupported(locale));
        try {
            lookupAppL10n(locale);
            // Reached only when the lookup did not throw; without it such a run would pass
            // unnoticed.
            QFAIL("the lookup gave a catalogue for an unsupported locale");
        } catch (const UnsupportedLocaleError& error) {
            // Only the named part is checked, so the rest of the message may be reworded. The full
            // text is shown if the check fails.
            QVERIFY2(QString::fromUtf8(error.what()).contains(named), error.what());
            // The error carries the requested locale itself, so a handler need not parse the
            // message.
            QCOMPARE(error.locale(), locale);
        }
    }
};

QTEST_GUILESS_MAIN(AppL10nLoaderTest)
#include "AppL10nLoaderTest.moc"
