// The desktop shell in the root view, offscreen, driven as a user would: the sidebar of wide windows, the
// profile drawer of narrow ones with its language picker, and the themes and languages they are drawn in.
// Every scenario fails on a QML warning; the screenshots go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "RootViewHarness.h"
#include "core/config/AppVersion.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/LocaleCubit.h"
#include "core/i18n/Texts.h"
#include "core/router/PageViewModel.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Used for the signed-in email and for the restored user, and compared with what the sidebar and
// the drawer show.
const QString kEmail = QStringLiteral("ada@kestrow.dev");

// The account behind every session of these tests: a signed-in, unverified user.
User ada() {
    // The drawer joins the two names to "Ada Lovelace". No verification is set here, and the
    // drawer scenario relies on that when it expects the unverified mark.
    return User({.id = "u-1", .email = kEmail, .firstName = "Ada", .lastName = "Lovelace"});
}

// The home screen's view model as far as the drawer needs it: its own session, checked when made.
class StandInHomeModel : public PageViewModel {
    Q_OBJECT
    Q_PROPERTY(QObject* session READ session CONSTANT)
public:
    // The check starts as soon as the model is made, so the drawer gets its user without the page
    // having to ask for it.
    explicit StandInHomeModel(std::shared_ptr<Session> session)
        : session_(std::move(session)) {
        launch(session_->checkAgain());
    }
    QObject* session() const { return session_.get(); }
    // The base class closes first and the session after it, so the check started in the
    // constructor is dealt with before its session is closed.
    void close() override {
        PageViewModel::close();
        session_->close();
    }

private:
    std::shared_ptr<Session> session_;
};

QUrl standIn(const char* file) {
    return QUrl(QStringLiteral("qrc:/shell-test/") + QLatin1String(file));
}

// The pages these tests reach; the drawer and the sidebar show entries only for those that exist here (no
// support).
QList<RouteDefinition> standInRoutes(ServiceRegistry& registry) {
    // The factory keeps a reference to the registry and asks it for a session each time /home is
    // built, so the registry must outlive the table.
    QList<RouteDefinition> routes;
    routes.append({"/home", standIn("StandInHomePage.qml"), [&registry](RouteEntry&) -> QObject* {
                       return new StandInHomeModel(registry.get<Session>());
                   }});
    // The absent locations matter as much as these: the sidebar and drawer scenarios expect no
    // entries for support, profile editing, privacy or the speed test, and /nowhere must stay
    // unknown for the not-found page.
    for (const char* path :
         {"/", "/login", "/locations", "/settings", "/settings/devices", "/settings/sessions"})
        routes.append({QString::fromLatin1(path), standIn("StandInPage.qml"), {}});
    return routes;
}

} // namespace

// One harness and one fake account serve the whole run, and each data row gets a view of its own.
// init() opens the view but gives it no size; each scenario calls show() with the width it needs,
// since the width decides between sidebar and drawer. Calls to the account are never cleared, so
// sign-outs are counted as a difference.
class ShellViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set before the harness is built; the sidebar's version line is compared with exactly
        // this number.
        QCoreApplication::setApplicationVersion("0.1.0");
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [] { return standInRoutes(serviceRegistry()); },
            .account = repository_,
            .signedInEmail = kEmail,
        });
    }

    void cleanupTestCase() { root_.reset(); }

    void init() {
        RootViewHarness::failOnWarnings();
        // Signing out forgets the account; every scenario starts signed in.
        repository_->restoredUser = ada();
        QVERIFY(root_->openView());
    }

    // Closing the view comes first, so warnings raised while the pages are torn down count against
    // the scenario as well.
    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Covers both sides of the 900 pixel limit, and a window wide enough for the page to reach its
    // largest width.
    void theSidebarNeedsAWideWindow_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<qreal>("pageX");
        QTest::addColumn<qreal>("pageWidth");
        QTest::newRow("899") << 899 << false << 0.0 << 899.0;
        // The sidebar takes 237 pixels off the page: 900 - 237 = 663. That is below the page's
        // limit of 860, so the page fills all of it.
        QTest::newRow("900") << 900 << true << 237.0 << 663.0;
        // 1401 - 237 leaves 1164; the 860 of the page sit in its middle.
        QTest::newRow("1401") << 1401 << true << 389.0 << 860.0;
    }
    void theSidebarNeedsAWideWindow() {
        QFETCH(int, windowWidth);
        QFETCH(bool, sidebar);
        QFETCH(qreal, pageX);
        QFETCH(qreal, pageWidth);
        QVERIFY(root_->show({windowWidth, 760}));
        QVERIFY(root_->go("/settings"));
        QCOMPARE(root_->shown("sidebar"), sidebar);
        QQuickItem* page = root_->item("shellPage");
        QCOMPARE(page->width(), pageWidth);
        // The position is taken in the scene, so it includes the sidebar and the margin that
        // centres the page: 237 + (1164 - 860) / 2 = 389.
        QCOMPARE(page->mapToScene({0, 0}), QPointF(pageX, 0));
    }

    void theHomeScreenTakesTheWholeWidth() {
        QVERIFY(root_->show({1400, 760}));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->shown("sidebar"));
        // 1400 - 237 = 1163: home loses the sidebar's width but is not held to the 860 pixels that
        // /settings gets.
        QCOMPARE(root_->item("shellPage")->width(), 1163.0);
    }

    void signInShowsNoShell() {
        QVERIFY(root_->show({1400, 760}));
        QVERIFY(root_->go("/login"));
        QVERIFY(!root_->shown("sidebar"));
        // The window is wide enough for a sidebar, so its absence comes from the location and not
        // from the width.
        QCOMPARE(root_->item("shellPage")->width(), 1400.0);
    }

    void theSidebarSelectsTheEntryOfTheLocation_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("selected");
        QTest::newRow("home") << "/home"
                              << "home";
        // A page below /settings has no entry of its own and must light up the one for settings.
        QTest::newRow("devices under settings") << "/settings/devices"
                                                << "settings";
        QTest::newRow("settings") << "/settings"
                                  << "settings";
    }
    void theSidebarSelectsTheEntryOfTheLocation() {
        QFETCH(QString, location);
        QFETCH(QString, selected);
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go(location));
        // All three entries are compared, so the right one must be selected and the other two must
        // not be.
        for (const QString key : {"home", "servers", "settings"})
            QCOMPARE(root_->item("sidebarEntry_" + key)->property("selected").toBool(), key == selected);
    }

    void theSidebarOffersOnlyPagesThatExist() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/home"));
        for (const char* entry : {"sidebarEntry_home", "sidebarEntry_servers", "sidebarEntry_settings"})
            QVERIFY2(root_->shown(entry), entry);
        // Looks for the item itself and not for its visibility: without a page the entry is not
        // created at all.
        QVERIFY(!root_->find("sidebarEntry_support"));
    }

    // Wide windows have no menu button: the account row opens the same drawer.
    void theSidebarAccountOpensTheProfileDrawer() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/settings"));
        // Waited for, because the row may not be there yet when the page is.
        QTRY_VERIFY(root_->shown("sidebarAccount"));
        QVERIFY(root_->click("sidebarAccount"));
        // A popup reports "opened" once its opening animation is over, so the clicks that follow
        // hit items that no longer move.
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
        QTRY_COMPARE(root_->item("drawerDisplayName")->property("text").toString(), QString("Ada Lovelace"));
        QVERIFY(root_->click("drawerActiveSessions"));
        QTRY_COMPARE(root_->router().location(), QString("/settings/sessions"));
        // "visible" turns false when the closing animation has ended, so this waits for the drawer
        // to be gone and not just on its way out.
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
    }

    // Every way back a desktop offers leaves the page for the one below; with nothing below, nothing happens.
    void backLeavesThePage_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"Escape", "Alt+Left", "mouse back button"})
            QTest::newRow(way) << way;
    }
    // Goes back twice. The first time /locations lies above /home and is left; the second time
    // /home is alone, and the location and the depth of 1 must stay as they are.
    void backLeavesThePage() {
        QFETCH(QString, way);
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/locations"));
        goBack(way);
        QVERIFY(root_->settledOn("/home"));
        QCOMPARE(root_->router().depth(), 1);
        goBack(way);
        QVERIFY(root_->settledOn("/home"));
        QCOMPARE(root_->router().depth(), 1);
    }

    // Escape closes an open drawer first; only the next one leaves the page.
    void escapeClosesTheDrawerBeforeThePage() {
        // Below 900 pixels there is no sidebar, so home offers the menu button that opens the
        // drawer.
        QVERIFY(root_->show({600, 800}));
        QVERIFY(root_->go("/settings"));
        // Home is put above /settings so that leaving it would show: had the first Escape gone to
        // the page as well, the location would no longer be /home.
        QVERIFY(root_->push("/home"));
        QVERIFY(root_->click("homeMenu"));
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
        goBack("Escape");
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
        QCOMPARE(root_->router().location(), QString("/home"));
        goBack("Escape");
        QVERIFY(root_->settledOn("/settings"));
    }

    void theNotFoundPageLeadsBack_data() {
        QTest::addColumn<bool>("pageBelow");
        QTest::addColumn<QString>("landing");
        QTest::newRow("to the page below") << true << "/settings";
        QTest::newRow("home when there is none") << false << "/home";
    }
    // The same button has two destinations, depending on whether a page lies below the unknown
    // one.
    void theNotFoundPageLeadsBack() {
        QFETCH(bool, pageBelow);
        QFETCH(QString, landing);
        QVERIFY(root_->show({1200, 760}));
        // Visited in both rows. In the second, going to /nowhere replaces /settings, so the button
        // must lead to /home and not to the location seen before.
        QVERIFY(root_->go("/settings"));
        if (pageBelow)
            QVERIFY(root_->push("/nowhere"));
        else
            QVERIFY(root_->go("/nowhere"));
        QVERIFY(root_->shown("notFoundText"));
        QVERIFY(root_->save(QString("shell-not-found-%1").arg(pageBelow ? "pushed" : "alone")));
        QVERIFY(root_->click("notFoundBack"));
        QVERIFY(root_->settledOn(landing));
    }

    void theSidebarShowsTheAccountAndTheVersion() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/settings"));
        // The email comes from the account, which may answer after the page is up, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(root_->item("sidebarEmail")->property("text").toString(), kEmail, 5000);
        QVERIFY(root_->shown("sidebarEmail"));
        QCOMPARE(root_->item("sidebarVersion")->property("text").toString(),
                 "v0.1.0 (" + buildNumber() + ")");
    }

    void selectingAnEntryGoesThereUnlessAlreadyThere() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/settings/devices"));
        QVERIFY(root_->click("sidebarEntry_servers"));
        QTRY_COMPARE(root_->router().location(), QString("/locations"));
        // The page change must be over before the entry is clicked a second time, or the click
        // could fall into the transition.
        QTRY_VERIFY(!root_->stack()->property("busy").toBool());

        // Created after the first navigation, so it counts just what follows.
        QSignalSpy replaced(&root_->router(), &AppRouter::replaced);
        QVERIFY(root_->click("sidebarEntry_servers"));
        // Navigations are applied in order: once this one is in, a navigation the click made would be too.
        QVERIFY(root_->go("/settings"));
        // The one replacement is the go() above. A click that had navigated to the current
        // location would make it two.
        QCOMPARE(replaced.count(), 1);
    }

    void theSidebarSignsOutAndGoesToSignInAtOnce() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/home"));
        // The account's calls add up over all scenarios, so the number before the click is needed
        // to see the one it causes.
        const int before = logouts();
        QVERIFY(root_->click("sidebarSignOut"));
        QTRY_COMPARE(root_->router().location(), QString("/login"));
        QTRY_COMPARE(logouts(), before + 1);
        // The window is still 1200 wide; the sidebar goes because sign-in shows no shell.
        QTRY_VERIFY(!root_->shown("sidebar"));
    }

    void theDrawerShowsTheUserAndTheEntriesThatHavePages() {
        // At this width the drawer is below its limit and takes its share of the window: 360 *
        // 0.86 = 309.6.
        openDrawer(360);
        QTRY_COMPARE(root_->item("drawerDisplayName")->property("text").toString(), QString("Ada Lovelace"));
        QCOMPARE(root_->item("drawerEmail")->property("text").toString(), kEmail);
        QVERIFY(root_->shown("drawerUnverified"));
        QCOMPARE(root_->find("profileDrawer")->property("width").toReal(), 360 * 0.86);
        for (const char* entry :
             {"drawerDevices", "drawerActiveSessions", "drawerLanguage", "drawerSettings", "drawerSignOut"})
            QVERIFY2(root_->shown(entry), entry);
        // Their pages do not exist in this build of the route table.
        for (const char* entry :
             {"drawerEditProfile", "drawerHelpAndSupport", "drawerPrivacyDashboard", "drawerSpeedTest"})
            QVERIFY2(!root_->find(entry), entry);

        QVERIFY(root_->click("drawerDevices"));
        QTRY_COMPARE(root_->router().location(), QString("/settings/devices"));
        // The page is opened above home and does not replace it, so going back leads home again.
        QCOMPARE(root_->router().depth(), 2);
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
    }

    void theDrawerIsNeverWiderThan320() {
        openDrawer(800);
        // 800 * 0.86 would be 688, so the upper limit decides here. 800 is still below 900, which
        // openDrawer() needs to find no sidebar.
        QCOMPARE(root_->find("profileDrawer")->property("width").toReal(), 320.0);
    }

    void choosingALanguageClosesThePickerThenTheDrawer() {
        openDrawer();
        QVERIFY(root_->click("drawerLanguage"));
        QTRY_VERIFY(root_->find("languagePicker")->property("opened").toBool());
        // The picker opens on top of the drawer, which stays open until a language is chosen.
        QVERIFY(root_->find("profileDrawer")->property("opened").toBool());
        QCOMPARE(root_->item("languagePickerTitle")->property("text").toString(), QString("Choose language"));
        QVERIFY(tickShown("languageSystemDefault"));
        QVERIFY(!tickShown("language_ar"));

        QVERIFY(root_->click("language_ar"));
        QTRY_VERIFY(!root_->find("languagePicker")->property("visible").toBool());
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
        LocaleCubit& language = *serviceRegistry().get<LocaleCubit>();
        // The choice has to arrive in four places: the cubit, the stored preference, the layout
        // direction of the application and the texts in use.
        QCOMPARE(language.chosenCode(), QString("ar"));
        QCOMPARE(root_->preferences().getString(LocaleCubit::kPreferenceKey), QString("ar"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        // Compares addresses: the texts in use must be the very object the lookup returns for
        // Arabic.
        QCOMPARE(Texts::instance().current(), &lookupAppL10n(QLocale(QLocale::Arabic)));

        QVERIFY(root_->click("homeMenu"));
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
        // The open drawer must have followed the change too: its label is compared with the text
        // now in use, not with a fixed string.
        QCOMPARE(root_->item("drawerLanguage")->property("label").toString(),
                 Texts::instance().current()->language());
        QVERIFY(root_->click("drawerLanguage"));
        QTRY_VERIFY(root_->find("languagePicker")->property("opened").toBool());
        QVERIFY(tickShown("language_ar"));
        QVERIFY(!tickShown("languageSystemDefault"));

        QVERIFY(root_->click("languageSystemDefault"));
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
        // The system default is the absence of a choice: the code is empty and the preference is
        // removed, not stored as an empty string. This also leaves the following scenarios in the
        // language they expect.
        QCOMPARE(language.chosenCode(), QString());
        QVERIFY(!root_->preferences().contains(LocaleCubit::kPreferenceKey));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }

    void theDrawerSignsOutThroughItsSession() {
        openDrawer();
        const int before = logouts();
        QVERIFY(root_->click("drawerSignOut"));
        // The drawer's button belongs to the session of the home page's model, and the outcome
        // must match that of the sidebar's button.
        QTRY_COMPARE(root_->router().location(), QString("/login"));
        QTRY_COMPARE(logouts(), before + 1);
    }

    void switchingTheThemeRecoloursLive() {
        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/settings"));
        // The colours of the dark theme come first, so the later comparison proves a change.
        QCOMPARE(root_->view().rootObject()->property("color").value<QColor>(), QColor(0x0F, 0x0F, 0x1A));
        QCOMPARE(root_->item("sidebar")->property("color").value<QColor>(), QColor(0x1A, 0x1A, 0x2E));
        serviceRegistry().get<ThemeCubit>()->setTheme(ThemeCubit::Mode::Light);
        // Compared without waiting: the new colours must be in place when setTheme() returns.
        QCOMPARE(root_->view().rootObject()->property("color").value<QColor>(), QColor(0xF1, 0xF5, 0xF9));
        QCOMPARE(root_->item("sidebar")->property("color").value<QColor>(), QColor(Qt::white));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("look");
        for (const QString& look : RootViewHarness::screenLooks())
            QTest::newRow(qPrintable(look)) << look;
    }
    void screenshots() {
        QFETCH(QString, look);
        // Applied before the window is shown and the page opened, so the pages are built in that
        // theme or language.
        RootViewHarness::applyLook(look);
        const QString name = QTest::currentDataTag();

        QVERIFY(root_->show({1200, 760}));
        QVERIFY(root_->go("/settings"));
        QTRY_COMPARE_WITH_TIMEOUT(root_->item("sidebarEmail")->property("text").toString(), kEmail, 5000);
        // Arabic is the one look that is read from right to left. The sidebar is 236 pixels wide,
        // so its left edge is then at 1200 - 236 = 964 instead of 0.
        const bool mirrored = look == "arabic";
        // Mirrored, the sidebar stands at the right edge.
        QCOMPARE(root_->item("sidebar")->mapToScene({0, 0}).x(), mirrored ? 1200.0 - 236 : 0.0);
        QVERIFY(root_->save("shell-wide-" + name));

        // Shows the view again at 600 pixels, because the drawer's menu button is reached from
        // home without a sidebar.
        openDrawer();
        // A position of 1.0 means the drawer has slid in completely, so the picture does not catch
        // it halfway.
        QTRY_COMPARE(root_->find("profileDrawer")->property("position").toReal(), 1.0);
        QVERIFY(root_->save("shell-drawer-" + name));

        QVERIFY(root_->click("drawerLanguage"));
        QTRY_COMPARE(root_->find("languagePicker")->property("position").toReal(), 1.0);
        QVERIFY(root_->save("shell-language-picker-" + name));
    }

private:
    // Sends the named key or, for any other value, a click of the mouse's back button in the
    // middle of the window.
    void goBack(const QString& way) {
        QQuickView& view = root_->view();
        if (way == "Escape")
            QTest::keyClick(&view, Qt::Key_Escape);
        else if (way == "Alt+Left")
            QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(&view, Qt::BackButton, {}, QPoint(view.width() / 2, view.height() / 2));
    }

    // The width must stay below 900, since the absence of the sidebar is checked before the menu
    // button is used. Returns with the drawer fully open.
    void openDrawer(int windowWidth = 600) {
        QVERIFY(root_->show({windowWidth, 800}));
        QVERIFY(root_->go("/home"));
        QVERIFY(!root_->shown("sidebar"));
        QVERIFY(root_->click("homeMenu"));
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
    }

    // Searches all descendants of the row for items named "tick". A row without one counts as not
    // ticked, the same as one whose tick is hidden.
    bool tickShown(const QString& row) {
        for (QQuickItem* child : root_->item(row)->findChildren<QQuickItem*>("tick")) {
            if (child->isVisible())
                return true;
        }
        return false;
    }

    // The total since the start of the run; callers compare it with an earlier reading.
    int logouts() const { return int(repository_->calls.count("logout")); }

    // Created with the test object, because initTestCase() hands it to the harness. init() gives
    // it its user back before each scenario.
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
};

QTEST_MAIN(ShellViewTest)
#include "ShellViewTest.moc"
