// QML reads its texts through the Texts singleton and reads them again when the language changes.
#include "core/i18n/Texts.h"

#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/UnsupportedLocaleError.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Pulls the statically linked QML module into the test program. Without it the linker may drop the
// plugin, and "import Kestrow.Core" would fail.
Q_IMPORT_QML_PLUGIN(Kestrow_CorePlugin)

using namespace kestrow;

namespace {

// Each property is a binding through Texts.current. The texts themselves are constant properties,
// so a change of current is what makes QML read them again. QML uses the key "protected", where
// C++ calls protectedText().
const QByteArray kLabels = R"(
import QtQml
import Kestrow.Core

QtObject {
    property string signIn: Texts.current.signIn
    property string status: Texts.current.protected
    property string joiner: Texts.current.andWord
}
)";

} // namespace

class TextsTest : public QObject {
    Q_OBJECT

private slots:
    // The singleton keeps the language set by the test before, so each test starts from English.
    void init() { Texts::instance().setLocale(QLocale(QLocale::English)); }

    void qmlReadsTheTextsOfTheCurrentLanguage() {
        QQmlEngine engine;
        // Declared after the engine, so the object is destroyed before the engine it runs in.
        auto labels = create(engine);
        QVERIFY(labels);
        QCOMPARE(labels->property("signIn").toString(), QStringLiteral("Sign In"));
        QCOMPARE(labels->property("status").toString(), QStringLiteral("Protected"));
        QCOMPARE(labels->property("joiner").toString(), QStringLiteral(" and "));
    }

    void switchingTheLanguageRereadsEveryText() {
        QQmlEngine engine;
        auto labels = create(engine);
        QVERIFY(labels);
        QSignalSpy changed(&Texts::instance(), &Texts::currentChanged);

        Texts::instance().setLocale(QLocale(QStringLiteral("de_AT")));

        QCOMPARE(changed.count(), 1);
        const AppL10n& german = lookupAppL10n(QLocale(QLocale::German));
        QCOMPARE(Texts::instance().current(), &german);
        // The labels object is the one created before the switch, so a German text can come only
        // from a binding evaluated again.
        QCOMPARE(labels->property("signIn").toString(), german.signIn());
        QCOMPARE(labels->property("status").toString(), german.protectedText());
        QCOMPARE(labels->property("joiner").toString(), german.andWord());
        // The comparisons above would also pass if the German catalogue held the English text;
        // this one would not.
        QVERIFY(labels->property("signIn").toString() != QStringLiteral("Sign In"));
    }

    void anotherCountryOfTheSameLanguageChangesNothing() {
        Texts::instance().setLocale(QLocale(QStringLiteral("pt_BR")));
        // Created after the switch to pt_BR, so the change from English is not counted.
        QSignalSpy changed(&Texts::instance(), &Texts::currentChanged);

        Texts::instance().setLocale(QLocale(QStringLiteral("pt_PT")));

        QCOMPARE(changed.count(), 0);
    }

    void anUnsupportedLocaleKeepsTheTexts() {
        Texts::instance().setLocale(QLocale(QLocale::French));
        AppL10n* before = Texts::instance().current();
        QSignalSpy changed(&Texts::instance(), &Texts::currentChanged);

        // The lookup must fail before anything is assigned or signalled; the pointer and the count
        // below verify that.
        QVERIFY_THROWS_EXCEPTION(UnsupportedLocaleError,
                                 Texts::instance().setLocale(QLocale(QStringLiteral("iw"))));

        QCOMPARE(Texts::instance().current(), before);
        QCOMPARE(changed.count(), 0);
    }

    // Every engine gets the process's instance and none of them may delete it or its catalogues.
    void enginesShareTheInstanceWithoutOwningIt() {
        {
            QQmlEngine first;
            QQmlEngine second;
            auto one = create(first);
            auto other = create(second);
            QVERIFY(one && other);
            // The type is registered once the module has been imported, so the id is looked up
            // after both labels exist.
            const int type = qmlTypeId("Kestrow.Core", 1, 0, "Texts");
            QCOMPARE(first.singletonInstance<Texts*>(type), &Texts::instance());
            QCOMPARE(second.singletonInstance<Texts*>(type), &Texts::instance());
            // Under JavaScript ownership an engine's garbage collector could delete the catalogue.
            QCOMPARE(QQmlEngine::objectOwnership(Texts::instance().current()), QQmlEngine::CppOwnership);
        }
        // Both engines are gone by now; switching and reading again shows that they took neither
        // the instance nor a catalogue with them.
        Texts::instance().setLocale(QLocale(QLocale::Spanish));
        QCOMPARE(Texts::instance().current()->signIn(), lookupAppL10n(QLocale(QLocale::Spanish)).signIn());
    }

private:
    static std::unique_ptr<QObject> create(QQmlEngine& engine) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // A local URL keeps the compilation synchronous.
        component.setData(kLabels, QUrl::fromLocalFile(QStringLiteral("/labels/Labels.qml")));
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the QML has errors. They are printed here, and the caller's
        // QVERIFY then fails the test.
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }
};

QTEST_MAIN(TextsTest)
#include "TextsTest.moc"
