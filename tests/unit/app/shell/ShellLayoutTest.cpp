// The desktop shell's rules, without a window: when the sidebar shows, how wide the page is, which entry is
// selected and when selecting an entry navigates.
#include "shell/ShellLayout.h"

#include "core/i18n/Texts.h"

#include <QTest>

using namespace kestrow;

// The tests come in pairs: a _data function fills a table of rows and the function of the same
// name runs once for each row. ShellLayout gets the location, the window width and the television
// flag as arguments, so a row needs no window and leaves nothing behind for the next one.
class ShellLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Values are streamed in the order of the columns and with each column's own type. That is why
    // whole widths are written 899.0: a plain 899 is an int and would trip Qt Test's type check
    // when the table is built.
    void frame_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<qreal>("pageWidth");
        QTest::addColumn<qreal>("pageWindowWidth");
        QTest::addColumn<qreal>("margin");
        // 900 - 236 - 1 = 663 left for the page; it designs for a window of at most 860.
        QTest::newRow("settings at 899") << "/settings" << 899.0 << false << false << 899.0 << 899.0 << 0.0;
        // This is the narrowest desktop window with a sidebar. The page gets 663, yet its design
        // width is 860, the smaller of the window's 900 and the cap, so the two widths must not be
        // mixed up.
        QTest::newRow("settings at 900") << "/settings" << 900.0 << false << true << 663.0 << 860.0 << 0.0;
        // Here 1400 - 237 = 1163 would be left, but outside home the page itself is also capped at
        // 860.
        QTest::newRow("settings at 1400") << "/settings" << 1400.0 << false << true << 860.0 << 860.0 << 0.0;
        // Home has no cap: it gets all of 1400 - 237 = 1163 and designs for the full window of
        // 1400.
        QTest::newRow("home takes the whole rest")
            << "/home" << 1400.0 << false << true << 1163.0 << 1400.0 << 0.0;
        QTest::newRow("below a destination")
            << "/settings/devices" << 1000.0 << false << true << 763.0 << 860.0 << 0.0;
        // The query is cut off before the location is matched, so this counts as /support and gets
        // 1000 - 237 = 763.
        QTest::newRow("query does not count")
            << "/support?c=42" << 1000.0 << false << true << 763.0 << 860.0 << 0.0;
        // A wide window alone does not bring the sidebar; the location must also be one of the
        // destinations or lie below one.
        QTest::newRow("sign-in never framed")
            << "/login" << 1400.0 << false << false << 1400.0 << 1400.0 << 0.0;
        // Matching goes by whole path segments. A bare starts-with test would take /settingsx for
        // a page below /settings and frame it.
        QTest::newRow("a look-alike prefix is not below")
            << "/settingsx" << 1400.0 << false << false << 1400.0 << 1400.0 << 0.0;
        // Only /home itself is free of the cap. A page below it still has the sidebar but is
        // limited to 860 like the others.
        QTest::newRow("home below home") << "/home/x" << 1400.0 << false << true << 860.0 << 860.0 << 0.0;
        // On a television the 900 limit does not apply. The margin of 28 is taken off both sides:
        // 640 - 237 - 2 * 28 = 347. The design width stays at 640 because that is already below
        // the cap.
        QTest::newRow("television: wide whatever the width")
            << "/locations" << 640.0 << true << true << 347.0 << 640.0 << 28.0;
        QTest::newRow("television with room")
            << "/locations" << 1920.0 << true << true << 860.0 << 860.0 << 28.0;
        // Home on a television loses the sidebar and both margins, 1920 - 237 - 56 = 1627, while
        // its design width remains the whole window.
        QTest::newRow("television home") << "/home" << 1920.0 << true << true << 1627.0 << 1920.0 << 28.0;
        // The margin comes with the sidebar, so an unframed page on a television gets the full
        // 1920.
        QTest::newRow("television sign-in: no margin")
            << "/login" << 1920.0 << true << false << 1920.0 << 1920.0 << 0.0;
    }
    void frame() {
        QFETCH(QString, location);
        QFETCH(qreal, windowWidth);
        QFETCH(bool, tv);
        QFETCH(bool, sidebar);
        QFETCH(qreal, pageWidth);
        QFETCH(qreal, pageWindowWidth);
        QFETCH(qreal, margin);
        const ShellLayout layout;
        QCOMPARE(layout.showsSidebar(location, windowWidth, tv), sidebar);
        QCOMPARE(layout.pageWidth(location, windowWidth, tv), pageWidth);
        QCOMPARE(layout.pageWindowWidth(location, windowWidth, tv), pageWindowWidth);
        // QCOMPARE compares doubles relative to their size, so an expected margin of 0.0 is met by
        // an exact zero and not by a merely tiny value.
        QCOMPARE(layout.margin(location, windowWidth, tv), margin);
    }

    void selection_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("selected");
        QTest::newRow("home") << "/home"
                              << "home";
        // Home is selected on its exact path only, unlike settings in the next row, although the
        // frame table shows that the sidebar is still there below home.
        QTest::newRow("below home selects nothing") << "/home/details"
                                                    << "";
        QTest::newRow("devices under settings") << "/settings/devices"
                                                << "settings";
        QTest::newRow("servers") << "/locations"
                                 << "servers";
        QTest::newRow("support with a query") << "/support?c=7"
                                              << "support";
        QTest::newRow("look-alike prefix") << "/supportive"
                                           << "";
        QTest::newRow("splash") << "/"
                                << "";
    }
    void selection() {
        QFETCH(QString, location);
        QFETCH(QString, selected);
        const ShellLayout layout;
        // The keys of all matching entries are collected instead of stopping at the first, so two
        // entries selected at once would fail the comparison too.
        QStringList keys;
        for (const QVariant& entry : ShellLayout::entries()) {
            const QVariantMap map = entry.toMap();
            if (layout.isSelected(map.value("path").toString(), location))
                keys << map.value("key").toString();
        }
        // An empty expected key means that no entry may be selected, which has to become an empty
        // list and not a list holding one empty string.
        QCOMPARE(keys, selected.isEmpty() ? QStringList() : QStringList{selected});
    }

    void theSettingsShortcutOpensSettingsOnlyWhenSignedIn_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("opens");
        QTest::newRow("home") << "/home" << true;
        // A page below settings still opens settings, although the sidebar already marks that
        // entry as selected: the shortcut leads back up to the top page.
        QTest::newRow("below settings") << "/settings/devices" << true;
        // This location is not a sidebar entry, so the rule cannot be built on the entries alone.
        QTest::newRow("a tool") << "/speed-test" << true;
        QTest::newRow("with a query") << "/support?c=42" << true;
        QTest::newRow("settings itself") << "/settings" << false;
        // The query is dropped before the comparison, so this is settings itself and there is
        // nowhere to go.
        QTest::newRow("settings with a query") << "/settings?from=home" << false;
        // An empty location must be handled like the signed-out pages below it, not like an
        // unknown page that allows the shortcut.
        QTest::newRow("no page yet") << "" << false;
        QTest::newRow("splash") << "/" << false;
        QTest::newRow("onboarding") << "/onboarding" << false;
        QTest::newRow("sign-in") << "/login" << false;
        QTest::newRow("registration") << "/register" << false;
        QTest::newRow("reset") << "/forgot-password" << false;
        QTest::newRow("terms gate") << "/consent" << false;
        QTest::newRow("password offer") << "/set-password" << false;
    }
    void theSettingsShortcutOpensSettingsOnlyWhenSignedIn() {
        QFETCH(QString, location);
        QFETCH(bool, opens);
        QCOMPARE(ShellLayout().opensSettings(location), opens);
    }

    void theEntriesInOrder() {
        QStringList labels, paths;
        for (const QVariant& entry : ShellLayout::entries()) {
            // An entry carries a key, not a label. The key is used as a property name on the
            // current texts, so a key without such a property gives an empty string and fails
            // below. The expected labels are English, so the test relies on English being the
            // current language.
            labels << Texts::instance()
                          .current()
                          ->property(qPrintable(entry.toMap().value("key").toString()))
                          .toString();
            paths << entry.toMap().value("path").toString();
        }
        QCOMPARE(labels, (QStringList{"Home", "Servers", "Support", "Settings"}));
        QCOMPARE(paths, (QStringList{"/home", "/locations", "/support", "/settings"}));
    }

    // The target path comes first and the current location second. Only equal paths stay put: from
    // /settings/devices, choosing settings goes to /settings even though that entry is already
    // selected.
    void selectingGoesUnlessAlreadyThere() {
        const ShellLayout layout;
        QVERIFY(!layout.selectionGoes("/settings", "/settings"));
        QVERIFY(layout.selectionGoes("/settings", "/settings/devices"));
        QVERIFY(layout.selectionGoes("/home", "/locations"));
    }
};

QTEST_GUILESS_MAIN(ShellLayoutTest)
#include "ShellLayoutTest.moc"
