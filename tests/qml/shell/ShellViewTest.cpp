// The desktop shell in the root view, offscreen, driven as a user would: the sidebar of wide windows, the
// profile drawer of narrow ones with its language picker, and the themes and languages they are drawn in.
// Every scenario fails on a QML warning; the screenshots go to test-artifacts/.
#include "Await.h"
#include "core/automation/ItemFinder.h"
#include "core/branding/AppVersion.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/LocaleCubit.h"
#include "core/i18n/Texts.h"
#include "core/router/AppRouter.h"
#include "core/router/PageViewModel.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/domain/AuthRepository.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kestrow_AppPlugin)

using namespace kestrow;
using kestrow::testing::await;

namespace {

const QString kEmail = QStringLiteral("ada@kestrow.dev");

// The account behind every AuthBloc of these tests: a signed-in, unverified user, and a count of sign-outs.
class SignedInRepository : public AuthRepository {
public:
    int logouts = 0;

    QCoro::Task<Either<Failure, SignIn>> login(QString, QString, bool) override {
        co_return left(Failure(UnknownFailure()));
    }
    QCoro::Task<Either<Failure, std::monostate>> registerAccount(QString, std::optional<QString>,
                                                                 std::optional<QString>, QString) override {
        co_return left(Failure(UnknownFailure()));
    }
    QCoro::Task<Either<Failure, std::monostate>> logout() override {
        ++logouts;
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, User>> getCurrentUser() override { co_return right(user()); }
    QCoro::Task<std::optional<User>> restoreSession() override { co_return user(); }
    QCoro::Task<Either<Failure, std::monostate>> resendVerification() override {
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, std::monostate>> setPassword(QString) override {
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString, QString) override {
        co_return left(Failure(UnknownFailure()));
    }
    QCoro::Task<SocialProviders> socialProviders() override { co_return SocialProviders(); }

    static User user() {
        return User({.id = "u-1", .email = kEmail, .firstName = "Ada", .lastName = "Lovelace"});
    }
};

// The home screen's view model as far as the drawer needs it: its own AuthBloc, checked when made.
class StandInHomeModel : public PageViewModel {
    Q_OBJECT
    Q_PROPERTY(QObject* authBloc READ authBloc CONSTANT)
public:
    explicit StandInHomeModel(std::shared_ptr<AuthBloc> bloc)
        : bloc_(std::move(bloc)) {
        launch(bloc_->checkRequested());
    }
    QObject* authBloc() const { return bloc_.get(); }
    void close() override {
        PageViewModel::close();
        bloc_->close();
    }

private:
    std::shared_ptr<AuthBloc> bloc_;
};

QUrl standIn(const char* file) {
    return QUrl(QStringLiteral("qrc:/shell-test/") + QLatin1String(file));
}

// The pages these tests reach; the drawer shows entries only for those that exist here.
QList<RouteDefinition> standInRoutes(ServiceRegistry& registry) {
    QList<RouteDefinition> routes;
    routes.append({"/home", standIn("StandInHomePage.qml"), [&registry](RouteEntry&) -> QObject* {
                       return new StandInHomeModel(registry.get<AuthBloc>());
                   }});
    for (const char* path :
         {"/", "/login", "/locations", "/support", "/settings", "/settings/devices", "/settings/sessions"})
        routes.append({QString::fromLatin1(path), standIn("StandInPage.qml"), {}});
    return routes;
}

} // namespace

class ShellViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCoreApplication::setApplicationVersion("0.1.0");
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        ServiceRegistry& registry = serviceRegistry();
        registry.reset();
        registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
        registry.registerSingleton<AuthRepository>(repository_);
        registry.registerFactory<AuthBloc>(
            [&registry] { return std::make_shared<AuthBloc>(registry.get<AuthRepository>()); });
        registry.registerSingleton<ThemeCubit>(std::make_shared<ThemeCubit>(*preferences_));
        registry.registerSingleton<LocaleCubit>(
            std::make_shared<LocaleCubit>(*preferences_, QStringList{"en-US"}));
        registry.registerSingleton<AppTheme>(
            std::make_shared<AppTheme>(*registry.get<ThemeCubit>(), true, false));
        registry.registerSingleton<AppRouter>(std::make_shared<AppRouter>(
            []() -> QCoro::Task<bool> { co_return true; }, standInRoutes(registry)));
        await(registry.get<SecureStorage>()->saveUserSession(kEmail));
        // Every view of the test shares one engine, so QML makes each singleton once.
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath("qrc:/qt/qml");
        connect(engine_.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings_ << error.toString();
        });
    }

    void init() {
        // QML's own warnings arrive through the engine; these are the ones printed with a QML location and
        // the application's own, which carry their component in brackets.
        QTest::failOnWarning(QRegularExpression(R"(qrc:|^\[\w+\])"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        view_->setSource(QUrl("qrc:/qt/qml/Kestrow/App/qml/HarbexApp.qml"));
        QCOMPARE(view_->status(), QQuickView::Ready);
    }

    void cleanup() {
        QVERIFY2(qmlWarnings_.isEmpty(), qPrintable(qmlWarnings_.join('\n')));
        view_.reset();
        serviceRegistry().get<LocaleCubit>()->choose(QString());
        serviceRegistry().get<ThemeCubit>()->setTheme(ThemeCubit::Mode::System);
    }

    void theSidebarNeedsAWideWindow_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<qreal>("pageX");
        QTest::addColumn<qreal>("pageWidth");
        QTest::newRow("899") << 899 << false << 0.0 << 899.0;
        QTest::newRow("900") << 900 << true << 237.0 << 663.0;
        // 1401 - 237 leaves 1164; the 860 of the page sit in its middle.
        QTest::newRow("1401") << 1401 << true << 389.0 << 860.0;
    }
    void theSidebarNeedsAWideWindow() {
        QFETCH(int, windowWidth);
        QFETCH(bool, sidebar);
        QFETCH(qreal, pageX);
        QFETCH(qreal, pageWidth);
        show(windowWidth, 760);
        go("/settings");
        QCOMPARE(shown("sidebar"), sidebar);
        QQuickItem* page = item("shellPage");
        QCOMPARE(page->width(), pageWidth);
        QCOMPARE(page->mapToScene({0, 0}), QPointF(pageX, 0));
    }

    void theHomeScreenTakesTheWholeWidth() {
        show(1400, 760);
        go("/home");
        QVERIFY(shown("sidebar"));
        QCOMPARE(item("shellPage")->width(), 1163.0);
    }

    void signInShowsNoShell() {
        show(1400, 760);
        go("/login");
        QVERIFY(!shown("sidebar"));
        QCOMPARE(item("shellPage")->width(), 1400.0);
    }

    void theSidebarSelectsTheEntryOfTheLocation_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("selected");
        QTest::newRow("home") << "/home"
                              << "home";
        QTest::newRow("devices under settings") << "/settings/devices"
                                                << "settings";
        QTest::newRow("support") << "/support"
                                 << "support";
    }
    void theSidebarSelectsTheEntryOfTheLocation() {
        QFETCH(QString, location);
        QFETCH(QString, selected);
        show(1200, 760);
        go(location);
        for (const QString key : {"home", "servers", "support", "settings"})
            QCOMPARE(item("sidebarEntry_" + key)->property("selected").toBool(), key == selected);
    }

    void theSidebarShowsTheAccountAndTheVersion() {
        show(1200, 760);
        go("/settings");
        QTRY_COMPARE_WITH_TIMEOUT(item("sidebarEmail")->property("text").toString(), kEmail, 5000);
        QVERIFY(shown("sidebarEmail"));
        QCOMPARE(item("sidebarVersion")->property("text").toString(), "v0.1.0 (" + buildNumber() + ")");
    }

    void selectingAnEntryGoesThereUnlessAlreadyThere() {
        show(1200, 760);
        go("/settings/devices");
        QVERIFY(click("sidebarEntry_servers"));
        QTRY_COMPARE(router().location(), QString("/locations"));
        QTRY_VERIFY(!stack()->property("busy").toBool());

        QSignalSpy replaced(&router(), &AppRouter::replaced);
        QVERIFY(click("sidebarEntry_servers"));
        // Navigations are applied in order: once this one is in, a navigation the click made would be too.
        go("/support");
        QCOMPARE(replaced.count(), 1);
    }

    void theSidebarSignsOutAndGoesToSignInAtOnce() {
        show(1200, 760);
        go("/home");
        const int before = repository_->logouts;
        QVERIFY(click("sidebarSignOut"));
        QTRY_COMPARE(router().location(), QString("/login"));
        QTRY_COMPARE(repository_->logouts, before + 1);
        QTRY_VERIFY(!shown("sidebar"));
    }

    void theDrawerShowsTheUserAndTheEntriesThatHavePages() {
        openDrawer(360);
        QTRY_COMPARE(item("drawerDisplayName")->property("text").toString(), QString("Ada Lovelace"));
        QCOMPARE(item("drawerEmail")->property("text").toString(), kEmail);
        QVERIFY(shown("drawerUnverified"));
        QCOMPARE(popup("profileDrawer")->property("width").toReal(), 360 * 0.86);
        for (const char* entry :
             {"drawerDevices", "drawerActiveSessions", "drawerLanguage", "drawerSettings", "drawerSignOut"})
            QVERIFY2(shown(entry), entry);
        // Their pages do not exist in this build of the route table.
        for (const char* entry :
             {"drawerEditProfile", "drawerHelpAndSupport", "drawerPrivacyDashboard", "drawerSpeedTest"})
            QVERIFY2(!finder().find(entry), entry);

        QVERIFY(click("drawerDevices"));
        QTRY_COMPARE(router().location(), QString("/settings/devices"));
        QCOMPARE(router().depth(), 2);
        QTRY_VERIFY(!popup("profileDrawer")->property("visible").toBool());
    }

    void theDrawerIsNeverWiderThan320() {
        openDrawer(800);
        QCOMPARE(popup("profileDrawer")->property("width").toReal(), 320.0);
    }

    void choosingALanguageClosesThePickerThenTheDrawer() {
        openDrawer();
        QVERIFY(click("drawerLanguage"));
        QTRY_VERIFY(popup("languagePicker")->property("opened").toBool());
        QVERIFY(popup("profileDrawer")->property("opened").toBool());
        QCOMPARE(item("languagePickerTitle")->property("text").toString(), QString("Choose language"));
        QVERIFY(tickShown("languageSystemDefault"));
        QVERIFY(!tickShown("language_ar"));

        QVERIFY(click("language_ar"));
        QTRY_VERIFY(!popup("languagePicker")->property("visible").toBool());
        QTRY_VERIFY(!popup("profileDrawer")->property("visible").toBool());
        LocaleCubit& language = *serviceRegistry().get<LocaleCubit>();
        QCOMPARE(language.chosenCode(), QString("ar"));
        QCOMPARE(preferences_->getString(LocaleCubit::kPreferenceKey), QString("ar"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(Texts::instance().current(), &lookupAppL10n(QLocale(QLocale::Arabic)));

        QVERIFY(click("homeMenu"));
        QTRY_VERIFY(popup("profileDrawer")->property("opened").toBool());
        QCOMPARE(item("drawerLanguage")->property("label").toString(),
                 Texts::instance().current()->language());
        QVERIFY(click("drawerLanguage"));
        QTRY_VERIFY(popup("languagePicker")->property("opened").toBool());
        QVERIFY(tickShown("language_ar"));
        QVERIFY(!tickShown("languageSystemDefault"));

        QVERIFY(click("languageSystemDefault"));
        QTRY_VERIFY(!popup("profileDrawer")->property("visible").toBool());
        QCOMPARE(language.chosenCode(), QString());
        QVERIFY(!preferences_->contains(LocaleCubit::kPreferenceKey));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }

    void theDrawerSignsOutThroughItsAuthBloc() {
        openDrawer();
        const int before = repository_->logouts;
        QVERIFY(click("drawerSignOut"));
        QTRY_COMPARE(router().location(), QString("/login"));
        QTRY_COMPARE(repository_->logouts, before + 1);
    }

    void switchingTheThemeRecoloursLive() {
        show(1200, 760);
        go("/settings");
        QCOMPARE(view_->rootObject()->property("color").value<QColor>(), QColor(0x0F, 0x0F, 0x1A));
        QCOMPARE(item("sidebar")->property("color").value<QColor>(), QColor(0x1A, 0x1A, 0x2E));
        serviceRegistry().get<ThemeCubit>()->setTheme(ThemeCubit::Mode::Light);
        QCOMPARE(view_->rootObject()->property("color").value<QColor>(), QColor(0xF1, 0xF5, 0xF9));
        QCOMPARE(item("sidebar")->property("color").value<QColor>(), QColor(Qt::white));
    }

    void screenshots_data() {
        QTest::addColumn<ThemeCubit::Mode>("theme");
        QTest::addColumn<QString>("language");
        QTest::newRow("dark") << ThemeCubit::Mode::Dark << "en";
        QTest::newRow("light") << ThemeCubit::Mode::Light << "en";
        QTest::newRow("arabic") << ThemeCubit::Mode::Dark << "ar";
    }
    void screenshots() {
        QFETCH(ThemeCubit::Mode, theme);
        QFETCH(QString, language);
        serviceRegistry().get<ThemeCubit>()->setTheme(theme);
        serviceRegistry().get<LocaleCubit>()->choose(language);
        const QString name = QTest::currentDataTag();

        show(1200, 760);
        go("/settings");
        QTRY_COMPARE_WITH_TIMEOUT(item("sidebarEmail")->property("text").toString(), kEmail, 5000);
        const bool mirrored = language == "ar";
        // Mirrored, the sidebar stands at the right edge.
        QCOMPARE(item("sidebar")->mapToScene({0, 0}).x(), mirrored ? 1200.0 - 236 : 0.0);
        save("shell-wide-" + name);

        openDrawer();
        QTRY_COMPARE(popup("profileDrawer")->property("position").toReal(), 1.0);
        save("shell-drawer-" + name);

        QVERIFY(click("drawerLanguage"));
        QTRY_COMPARE(popup("languagePicker")->property("position").toReal(), 1.0);
        save("shell-language-picker-" + name);
    }

private:
    void show(int width, int height) {
        view_->resize(width, height);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    void go(const QString& location) {
        await(router().navigate(AppRouter::Mode::Go, location, {}));
        QTRY_VERIFY(!stack()->property("busy").toBool());
    }

    void openDrawer(int windowWidth = 600) {
        show(windowWidth, 800);
        go("/home");
        QVERIFY(!shown("sidebar"));
        QVERIFY(click("homeMenu"));
        QTRY_VERIFY(popup("profileDrawer")->property("opened").toBool());
    }

    AppRouter& router() { return *serviceRegistry().get<AppRouter>(); }
    ItemFinder finder() { return ItemFinder(*view_); }
    QObject* popup(const QString& name) { return finder().find(name); }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(finder().find(name)); }
    QQuickItem* stack() { return item("appStack"); }

    bool shown(const QString& name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    bool tickShown(const QString& row) {
        for (QQuickItem* child : item(row)->findChildren<QQuickItem*>("tick")) {
            if (child->isVisible())
                return true;
        }
        return false;
    }

    bool click(const QString& name) {
        QQuickItem* target = item(name);
        if (!target || !target->isVisible())
            return false;
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    void save(const QString& name) {
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        const QImage shot = view_->grabWindow();
        QVERIFY(!shot.isNull());
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
            QVERIFY(shot.save(artifacts + "/" + name + ".png"));
    }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<SignedInRepository> repository_ = std::make_shared<SignedInRepository>();
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QStringList qmlWarnings_;
};

QTEST_MAIN(ShellViewTest)
#include "ShellViewTest.moc"
