// The language choice: what is stored, which language the interface shows with and without a choice, and
// that a change reaches the QML texts and the layout direction at once.
#include "core/i18n/LocaleCubit.h"

#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class LocaleCubitTest : public QObject {
    Q_OBJECT

private slots:
    // Every test and row starts with no stored choice. The Texts singleton belongs to the process
    // and is not reset here, so it may still show the language of the test before.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
    }

    // The system's languages are passed in as a list, so the rows do not depend on the machine.
    // They are tried in order by language alone: for "it-IT", "fr-CA", "en-US" Italian is skipped
    // and "fr" is taken before English is reached. With no match the result is Arabic.
    void withoutAChoiceTheSystemDecides_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Italian only: Arabic, not English") << QStringList{"it-IT", "it"} << "ar";
        QTest::newRow("German in Austria") << QStringList{"de-AT"} << "de";
        QTest::newRow("underscore form") << QStringList{"de_AT"} << "de";
        QTest::newRow("first supported of several") << QStringList{"it-IT", "fr-CA", "en-US"} << "fr";
        QTest::newRow("Brazilian Portuguese") << QStringList{"pt-BR"} << "pt";
        QTest::newRow("traditional Chinese") << QStringList{"zh-Hant-TW"} << "zh";
        QTest::newRow("withdrawn Hebrew code is not supported") << QStringList{"iw-IL"} << "ar";
        // An empty list falls back to Arabic, unlike "C" below, which counts as a report of
        // English.
        QTest::newRow("nothing reported") << QStringList{} << "ar";
        QTest::newRow("C locale is English") << QStringList{"C"} << "en";
        QTest::newRow("POSIX locale is English") << QStringList{"POSIX"} << "en";
        QTest::newRow("C with a code set is English") << QStringList{"C.UTF-8"} << "en";
        // "C" is not skipped like an unsupported language: it ends the search, so German is not
        // reached.
        QTest::newRow("C before a supported language") << QStringList{"C", "de-DE"} << "en";
    }
    void withoutAChoiceTheSystemDecides() {
        QFETCH(QStringList, system);
        QFETCH(QString, shown);
        LocaleCubit cubit(*preferences_, system);
        cubit.load();
        // The language found is shown but not recorded as the user's choice.
        QCOMPARE(cubit.chosenCode(), QString());
        QCOMPARE(cubit.languageCode(), shown);
        // Compares addresses: lookupAppL10n() must return the same catalogue object for a language
        // each time, and Texts must point at that object.
        QCOMPARE(Texts::instance().current(), &lookupAppL10n(QLocale(shown)));
    }

    void aStoredChoiceWinsOverTheSystem() {
        QVERIFY(preferences_->setString(LocaleCubit::kPreferenceKey, "pt"));
        LocaleCubit cubit(*preferences_, {"de-DE"});
        QSignalSpy changed(&cubit, &LocaleCubit::stateChanged);
        cubit.load();
        // The spy exists before load(), so the single signal shows that loading applies the stored
        // choice in one step.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cubit.chosenCode(), QString("pt"));
        QCOMPARE(cubit.languageCode(), QString("pt"));
        QCOMPARE(Texts::instance().current(), &lookupAppL10n(QLocale(QLocale::Portuguese)));
    }

    void anEmptyStoredChoiceIsNoChoice() {
        QVERIFY(preferences_->setString(LocaleCubit::kPreferenceKey, ""));
        LocaleCubit cubit(*preferences_, {"ru-RU"});
        cubit.load();
        // With no choice held, "ru" below can come only from the system list.
        QVERIFY(!cubit.locale());
        QCOMPARE(cubit.languageCode(), QString("ru"));
    }

    void choosingStoresTheLanguageCode() {
        LocaleCubit cubit(*preferences_, {"en-US"});
        QSignalSpy changed(&cubit, &LocaleCubit::stateChanged);
        // The country is dropped on the way in: de_AT is stored as "de".
        cubit.setLocale(QLocale("de_AT"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(preferences_->getString(LocaleCubit::kPreferenceKey), QString("de"));
        QCOMPARE(Texts::instance().current(), &lookupAppL10n(QLocale(QLocale::German)));

        // German is already chosen, so the count stays at 1 and listeners are not told again.
        cubit.choose("de");
        QCOMPARE(changed.count(), 1);
    }

    void systemDefaultRemovesTheChoiceAndTheNextStartFollowsTheSystem() {
        {
            LocaleCubit cubit(*preferences_, {"es-MX"});
            cubit.choose("zh");
            QCOMPARE(cubit.languageCode(), QString("zh"));
            // Created after the switch to Chinese, so it counts only the return to the system
            // language.
            QSignalSpy changed(&cubit, &LocaleCubit::stateChanged);
            cubit.choose(QString());
            QCOMPARE(changed.count(), 1);
            QCOMPARE(cubit.languageCode(), QString("es"));
            // The key is removed, not left behind with some value that means "system".
            QVERIFY(!preferences_->contains(LocaleCubit::kPreferenceKey));
        }
        // A second store on the same path reads what the first one put on disk, as a new start of
        // the app would.
        PreferenceStore reread(preferences_->filePath());
        LocaleCubit next(reread, {"es-MX"});
        next.load();
        QVERIFY(!next.locale());
        QCOMPARE(next.languageCode(), QString("es"));
    }

    void onlyArabicIsRightToLeft_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : supportedLanguageCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void onlyArabicIsRightToLeft() {
        QFETCH(QString, code);
        const Qt::LayoutDirection expected = code == "ar" ? Qt::RightToLeft : Qt::LeftToRight;
        LocaleCubit cubit(*preferences_, {"en-US"});
        cubit.choose(code);
        QCOMPARE(cubit.layoutDirection(), expected);
        // The application's direction is global and outlives a row, so a left-to-right language
        // tested after Arabic also shows that the direction is set back.
        QCOMPARE(QGuiApplication::layoutDirection(), expected);
    }

    void theLanguagesAreListedInThePickersOrder() {
        LocaleCubit cubit(*preferences_, {});
        QStringList codes;
        for (const QVariant& language : cubit.languageList())
            codes << language.toMap().value("code").toString();
        QCOMPARE(codes, (QStringList{"en", "es", "fr", "de", "pt", "ru", "ar", "hi", "zh"}));
        // Index 6 is "ar" in the order checked above, so moving a language in the list means
        // changing this number too.
        const QVariantMap arabic = cubit.languageList().at(6).toMap();
        QCOMPARE(arabic.value("englishName").toString(), QString("Arabic"));
        QCOMPARE(arabic.value("nativeName").toString(), QString("العربية"));
    }

private:
    // Members are destroyed in reverse order, so the store goes before the directory that holds
    // its file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
};

// The layout direction is a property of QGuiApplication, so the guiless main used by other tests
// would not do.
QTEST_MAIN(LocaleCubitTest)
#include "LocaleCubitTest.moc"
