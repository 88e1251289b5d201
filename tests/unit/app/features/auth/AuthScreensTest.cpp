// The way into the application in the real root view, offscreen, over a stand-in account repository
// and device lock: the first launch through the splash and the slides, signing in and out and the form
// errors through real clicks and key presses, the names automation relies on, and every screen in the
// dark and light themes and in Arabic (mirrored), saved as PNGs under test-artifacts. Any QML warning
// fails the test.
// moc, which cannot parse the standard <coroutine> header this target's include paths lead it to, has
// no use for the stand-in repository.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "channel/LocalMessengerLink.h"
#include "core/auth/DeviceLock.h"
#include "core/config/AppConfig.h"
#include "core/consent/ConsentService.h"
#include "core/di/ServiceRegistry.h"
#include "core/i18n/LocaleCubit.h"
#include "core/network/ApiClient.h"
#include "core/router/AppRouter.h"
#include "core/startup/AppRoutes.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/presentation/OnboardingViewModel.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/platform/ConnectivityWatch.h"
#include "features/vpn/platform/VpnMethodChannel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kestrow_AppPlugin)

using namespace kestrow;
using namespace kestrow::testing;

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        warnings << message;
    previousHandler(type, context, message);
}

class RefusingLock : public DeviceLock {
public:
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    QCoro::Task<bool> authenticate() override { co_return false; }
    void cancelAuthentication() override {}
};

struct Variant {
    QString name;
    ThemeCubit::Mode theme;
    QString locale;
};

const QList<Variant> kVariants{{"dark", ThemeCubit::Mode::Dark, "en"},
                               {"light", ThemeCubit::Mode::Light, "en"},
                               {"arabic", ThemeCubit::Mode::Dark, "ar"}};

} // namespace

class AuthScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9/api/v1";
        config.signingSecret = QString("0123456789abcdef").repeated(8);
        AppConfig::initialize(config);

        repository_ = std::make_shared<FakeAuthRepository>();
        registry().registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
        lock_ = std::make_shared<RefusingLock>();
        registry().registerFactory<AuthBloc>([this] { return std::make_shared<AuthBloc>(repository_); });
        registry().registerSingleton<DeviceLock>(lock_);
        // Nothing answers on the far side: no backend, no native host, so there is never a tunnel to adopt.
        const auto api = std::make_shared<ApiClient>(registry().get<SecureStorage>());
        registry().registerSingleton<ConsentService>(
            std::make_shared<ConsentService>(PreferenceStore::instance(), api));
        registry().registerLazySingleton<ConnectivityWatch>([] { return ConnectivityWatch::start(); });
        registry().registerLazySingleton<ConnectionBloc>([this, api] {
            return std::make_shared<ConnectionBloc>(api, std::make_shared<VpnMethodChannel>(link_.appSide()),
                                                    PreferenceStore::instance());
        });
        // Every page may be shown: the session guard has its own tests.
        router_ =
            std::make_shared<AppRouter>([]() -> QCoro::Task<bool> { co_return true; }, appRoutes(registry()));
        registry().registerSingleton<AppRouter>(router_);
        cubit_ = std::make_shared<ThemeCubit>(PreferenceStore::instance());
        registry().registerSingleton<ThemeCubit>(cubit_);
        registry().registerSingleton<AppTheme>(std::make_shared<AppTheme>(*cubit_, true, false));
        registry().registerLazySingleton<LocaleCubit>(
            [] { return std::make_shared<LocaleCubit>(PreferenceStore::instance(), QStringList{"en"}); });

        view_->engine()->addImportPath("qrc:/qt/qml");
        view_->resize(900, 720);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        view_->setSource(QUrl("qrc:/qt/qml/Kestrow/App/qml/HarbexApp.qml"));
        QCOMPARE(view_->status(), QQuickView::Ready);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    // The pages go before the controllers they show, and the registry's services before the channel
    // link they talk over.
    void cleanupTestCase() {
        view_.reset();
        registry().reset();
    }

    void init() {
        repository_->restoredUser.reset();
        repository_->loginAnswer = right(SignIn{{"access", "refresh"}, testUser()});
        repository_->calls.clear();
        lock_->enabled = false;
        MessageBar::instance().hide();
    }

    void cleanup() {
        const QStringList seen = std::exchange(warnings, {});
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    }

    void firstLaunchWalksThroughTheSlidesToSignIn() {
        QVERIFY(settledOn("/onboarding"));
        QVERIFY(!PreferenceStore::instance().contains(OnboardingViewModel::kSeenKey));
        click("onboardingNext");
        click("onboardingNext");
        QTRY_COMPARE(item("onboardingNext")->property("text").toString(), QString("Get started"));
        click("onboardingNext");
        QVERIFY(settledOn("/login"));
        QCOMPARE(PreferenceStore::instance().getBool(OnboardingViewModel::kSeenKey), std::optional(true));
    }

    void lockedSplashOffersItsTwoWays() {
        repository_->restoredUser = testUser();
        lock_->enabled = true;
        router_->go("/");
        QVERIFY(settledOn("/"));
        QTRY_VERIFY(item("splashUnlock") && item("splashUnlock")->isVisible());
        QVERIFY(item("splashOtherAccount")->isVisible());
        click("splashOtherAccount");
        QVERIFY(settledOn("/login"));
        QVERIFY(repository_->calls.contains("logout"));
    }

    void emptySignInIsRefusedUnderTheFields() {
        router_->go("/login");
        QVERIFY(settledOn("/login"));
        click("loginSubmit");
        QTRY_COMPARE(fieldError("loginEmail"), QString("Email is required"));
        QCOMPARE(fieldError("loginPassword"), QString("Password is required"));
        QVERIFY(repository_->calls.isEmpty());
    }

    void signInByKeyboardThenSignOut() {
        router_->go("/login");
        QVERIFY(settledOn("/login"));
        type("loginEmail", "  ana@example.com");
        type("loginPassword", "secret1");
        QTest::keyClick(view_.get(), Qt::Key_Return);
        QVERIFY(settledOn("/home"));
        QCOMPARE(repository_->calls.first(), QString("login ana@example.com secret1 remember"));
        QTRY_VERIFY(item("homeDial") && item("homeDial")->isVisible());
        // Wide enough for the sidebar, which signs out.
        click("sidebarSignOut");
        QVERIFY(settledOn("/login"));
        QTRY_VERIFY(repository_->calls.contains("logout"));
    }

    void failedSignInShowsTheRedBar() {
        repository_->loginAnswer = left(Failure(AuthFailure("Invalid email or password")));
        router_->go("/login");
        QVERIFY(settledOn("/login"));
        type("loginEmail", "ana@example.com");
        type("loginPassword", "wrong-pass");
        click("loginSubmit");
        QTRY_COMPARE(item("messageBar")->property("text").toString(), QString("Invalid email or password"));
        QTRY_COMPARE(item("messageBar")->opacity(), 1.0);
        QCOMPARE(router_->location(), QString("/login"));
        save("login-error");
    }

    void registrationWithoutTermsIsStopped() {
        router_->go("/register");
        QVERIFY(settledOn("/register"));
        type("registerFirstName", "Ana");
        type("registerEmail", "ana@example.com");
        type("registerPassword", "Secret-pass1");
        type("registerConfirm", "Secret-pass1");
        click("registerSubmit");
        QTRY_COMPARE(item("messageBar")->property("text").toString(),
                     QString("Please agree to the Terms of Use to continue"));
        QVERIFY(repository_->calls.isEmpty());
        click("registerTerms");
        click("registerSubmit");
        QTRY_VERIFY(settledOn("/verify-email"));
        QTRY_COMPARE(item("verifyEmailAddress")->property("text").toString(), QString("ana@example.com"));
        click("verifyBackToSignIn");
        QVERIFY(settledOn("/login"));
    }

    void consentContinueWaitsForTheTerms() {
        router_->go("/consent");
        QVERIFY(settledOn("/consent"));
        click("consentDiagnostics");
        QTRY_VERIFY(item("consentDiagnostics")->property("checked").toBool());
        QVERIFY(!item("consentContinue")->isEnabled());
        click("consentTerms");
        QTRY_VERIFY(item("consentContinue")->isEnabled());
    }

    void namesAutomationNeeds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("textFields");
        QTest::newRow("onboarding") << "/onboarding" << QStringList({"onboardingSkip", "onboardingNext"})
                                    << QStringList();
        QTest::newRow("login") << "/login"
                               << QStringList({"loginRememberMe", "loginSubmit", "loginRegisterLink",
                                               "loginForgotPassword", "loginPasswordReveal", "messageBar"})
                               << QStringList({"loginEmail", "loginPassword"});
        QTest::newRow("register") << "/register"
                                  << QStringList({"registerTerms", "registerDiagnostics", "registerSubmit",
                                                  "registerBack", "registerSignInLink", "registerTermsLink",
                                                  "registerPrivacyLink"})
                                  << QStringList({"registerFirstName", "registerLastName", "registerEmail",
                                                  "registerPassword", "registerConfirm"});
        QTest::newRow("consent") << "/consent"
                                 << QStringList({"consentTerms", "consentDiagnostics", "consentContinue",
                                                 "consentTermsLink", "consentPrivacyLink"})
                                 << QStringList();
    }
    void namesAutomationNeeds() {
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        QFETCH(QStringList, textFields);
        router_->go(path);
        QVERIFY(settledOn(path));
        for (const QString& name : names)
            QVERIFY2(item(name), qPrintable(name));
        // Typing goes to the item with the name, so the name sits on what takes the keyboard focus.
        for (const QString& name : textFields) {
            QQuickItem* field = item(name);
            QVERIFY2(field && field->inherits("QQuickTextInput"), qPrintable(name));
            click(name);
            QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
        }
    }

    void screenshots_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("variant");
        for (int variant = 0; variant < kVariants.size(); ++variant) {
            for (const char* path :
                 {"/onboarding", "/login", "/register", "/consent", "/verify-email", "/home"})
                QTest::addRow("%s %s", path, qPrintable(kVariants[variant].name)) << QString(path) << variant;
            QTest::addRow("locked splash %s", qPrintable(kVariants[variant].name)) << QString("/") << variant;
        }
    }
    void screenshots() {
        QFETCH(QString, path);
        QFETCH(int, variant);
        const Variant& look = kVariants[variant];
        cubit_->setTheme(look.theme);
        useLocale(look.locale);
        if (path == "/" || path == "/home")
            repository_->restoredUser = testUser();
        lock_->enabled = path == "/";
        router_->go(path, path == "/verify-email" ? QVariant("ana@example.com") : QVariant());
        QVERIFY(settledOn(path));
        if (path == "/")
            QTRY_VERIFY(item("splashUnlock") && item("splashUnlock")->isVisible());
        if (path == "/home")
            QTRY_VERIFY(item("homeDialSection") && item("homeDialSection")->property("settled").toBool());
        const QString name = (path == "/" ? QString("splash-locked") : path.mid(1)) + "-" + look.name;
        save(name);
    }

    // The smallest window the client allows: the forms keep their width and scroll instead of overlapping.
    void smallestWindow_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastItem");
        QTest::newRow("login") << "/login"
                               << "loginRegisterLink";
        QTest::newRow("register") << "/register"
                                  << "registerSignInLink";
        QTest::newRow("consent") << "/consent"
                                 << "consentContinue";
    }
    void smallestWindow() {
        QFETCH(QString, path);
        QFETCH(QString, lastItem);
        const QSize normal = view_->size();
        view_->resize(720, 560);
        router_->go(path);
        QVERIFY(settledOn(path));
        auto* form = stackTop()->findChild<QQuickItem*>("formColumn");
        QVERIFY(form->width() <= 420);
        auto* frame = form->parentItem()->parentItem();
        QVERIFY(frame->property("contentHeight").toReal() >= form->y() + form->height());
        QVERIFY(item(lastItem)->mapToItem(form, QPointF()).y() + item(lastItem)->height() <= form->height());
        save(path.mid(1) + "-small");
        view_->resize(normal);
    }

private:
    // As the language picker does: the texts and the layout direction follow the choice.
    void useLocale(const QString& language) { registry().get<LocaleCubit>()->setLocale(QLocale(language)); }

    QQuickItem* stackTop() const {
        QObject* stack = view_->rootObject()->findChild<QObject*>("appStack");
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    // The named item on the page on top, or anywhere in the root view for the root's own items.
    QQuickItem* item(const QString& name) const {
        if (QQuickItem* page = stackTop()) {
            if (auto* found = page->findChild<QQuickItem*>(name))
                return found;
        }
        return view_->rootObject()->objectName() == name ? view_->rootObject()
                                                         : view_->rootObject()->findChild<QQuickItem*>(name);
    }

    // The page for path is on top, its transition is over and its form has finished rising into view.
    bool settledOn(const QString& path) {
        auto settled = [&] {
            QObject* stack = view_->rootObject()->findChild<QObject*>("appStack");
            QQuickItem* page = stackTop();
            if (!page || stack->property("busy").toBool() || router_->location() != path)
                return false;
            auto* entry = page->property("route").value<RouteEntry*>();
            if (!entry || entry->location() != path)
                return false;
            auto* form = page->findChild<QQuickItem*>("formColumn");
            return !form || (form->opacity() == 1.0 && form->property("rise").toReal() == 0.0);
        };
        return QTest::qWaitFor(settled, 5000);
    }

    QString fieldError(const QString& name) const {
        return item(name)->parentItem()->property("errorText").toString();
    }

    void click(const QString& name) {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void type(const QString& name, const QString& text) {
        click(name);
        QTRY_VERIFY(item(name)->hasActiveFocus());
        for (const QChar character : text)
            QTest::keyClick(view_.get(), character.toLatin1());
    }

    void save(const QString& name) {
        const QImage shot = view_->grabWindow();
        QVERIFY(!shot.isNull());
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts + "/auth"))
            QVERIFY(shot.save(artifacts + "/auth/" + name + ".png"));
    }

    // The application's own registry, which the desktop shell reads too.
    static ServiceRegistry& registry() { return serviceRegistry(); }

    channel::LocalMessengerLink link_;
    std::shared_ptr<FakeAuthRepository> repository_;
    std::shared_ptr<RefusingLock> lock_;
    std::shared_ptr<AppRouter> router_;
    std::shared_ptr<ThemeCubit> cubit_;
    std::unique_ptr<QQuickView> view_ = std::make_unique<QQuickView>();
};

int main(int argc, char* argv[]) {
    // The pages read and write the user's preference file; this test gets an empty one of its own.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // No system bus: nothing here may reach a real polkit or keychain.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrow-system-bus");
    QGuiApplication application(argc, argv);
    previousHandler = qInstallMessageHandler(collectWarnings);
    AuthScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AuthScreensTest.moc"
