// The way into the application in the real root view, offscreen, over a stand-in account repository,
// mailed-code calls and device lock: the first launch through the splash and the slides, signing in and
// out and the form errors, the password reset and the e-mail verification, the password offered after a
// social sign-in and the home screen's verification dialog, all through real clicks and key presses; the
// names automation relies on, and every screen in the dark and light themes and in Arabic (mirrored),
// saved as PNGs under test-artifacts. Any QML warning fails the test.
// moc, which cannot parse the standard <coroutine> header this target's include paths lead it to, has
// no use for the stand-in repository.
#ifndef Q_MOC_RUN
#include "FakeAccountCodes.h"
#include "FakeAuthRepository.h"
#include "features/auth/presentation/EmailVerificationReminder.h"
#endif
#include "LoopbackAppConfig.h"
#include "RootViewHarness.h"
#include "channel/LocalMessengerLink.h"
#include "core/consent/ConsentService.h"
#include "core/devicelock/DeviceLock.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/LocaleCubit.h"
#include "core/network/ApiClient.h"
#include "core/notifications/DesktopNotifications.h"
#include "core/notifications/PushNotifications.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/presentation/OnboardingViewModel.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"
#include "features/vpn/infrastructure/ConnectionRepositoryImpl.h"
#include "features/vpn/infrastructure/ConnectivityWatch.h"
#include "features/vpn/infrastructure/VpnMethodChannel.h"
#include "startup/AppRoutes.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Its authenticate() fails at once without a prompt, so with enabled set the splash stays locked,
// and a test can leave it only by a way that needs no unlocking. Tests set the flag through the
// shared lock_ pointer, and init() clears it again.
class RefusingLock : public DeviceLock {
public:
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    QCoro::Task<bool> authenticate() override { co_return false; }
    void cancelAuthentication() override {}
};

// One appearance for the screenshot tests. The name ends up in both the data row's name and the
// PNG's file name, so it has to differ between variants.
struct Variant {
    QString name;
    ThemeCubit::Mode theme;
    QString locale;
};

// The lambda runs once, during static initialization and so before main() creates the application.
// The harness functions it calls must therefore work without a QGuiApplication. Data rows refer to
// entries by index, which holds because the list is const.
const QList<Variant> kVariants = [] {
    QList<Variant> variants;
    for (const QString& look : RootViewHarness::screenLooks()) {
        // Only a look named exactly "light" gets the light theme. Any other name, a right-to-left
        // look included, falls through to dark.
        variants << Variant{look, look == "light" ? ThemeCubit::Mode::Light : ThemeCubit::Mode::Dark,
                            RootViewHarness::languageOf(look)};
    }
    return variants;
}();

} // namespace

// One root view serves all the tests, which Qt Test runs in the order they are declared. Route,
// theme, locale and stored preferences carry over from one to the next unless init() or the test
// itself sets them, so moving a test can change what it starts from.
class AuthScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The configuration is set up before the harness is built,
    // and a failed QVERIFY here keeps all the tests from running.
    void initTestCase() {
        initializeAppConfigWithoutBackend();

        // Both providers offered; the browser shows its page and never comes back, so the waiting view stays
        // until Cancel.
        repository_->providers = {.google = true, .apple = true, .googleServerClientId = std::nullopt};
        // Both providers get the same loopback endpoints and differ only in the client id. The
        // sign-in test goes no further than the waiting view.
        const auto provider = [](const QString& name) {
            return OAuthClientConfig{.clientId = name,
                                     .authorizeUrl = "http://127.0.0.1:9/authorize",
                                     .tokenUrl = "http://127.0.0.1:9/token",
                                     .redirectUrl = {}};
        };
        // The harness calls back into this fixture through registerMore, so the fakes and the
        // channel link must exist before this point. openBrowser reports success without opening
        // anything, which is what leaves the sign-in waiting.
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [] { return appRoutes(serviceRegistry()); },
            .account = repository_,
            .social = {.google = provider("google-client"),
                       .apple = provider("apple-client"),
                       .openBrowser = [](const QUrl&) { return true; }},
            .languages = {"en"},
            .preferences = &PreferenceStore::instance(),
            .registerMore = [this](ServiceRegistry& registry) { registerTheRest(registry); },
        });
        // The view is opened before it is given a size. The 900 pixel width matters later:
        // signInByKeyboardThenSignOut needs the sidebar, which is there only in a wide enough
        // window.
        QVERIFY(root_->openView());
        QVERIFY(root_->show({900, 720}));
    }

    // The pages go before the controllers they show; the channel link outlives the services that talk
    // over it.
    void cleanupTestCase() { root_.reset(); }

    // Runs before every test function and again before each data row. It resets the fakes, the
    // reminder keys and the message bar, but not the route, theme or locale, so a test that
    // depends on those sets them itself.
    void init() {
        RootViewHarness::failOnWarnings();
        repository_->restoredUser.reset();
        // The right side is a successful sign-in. Restoring it here keeps the left (failure)
        // answer of failedSignInShowsTheRedBar from reaching later tests.
        repository_->loginAnswer = right(SignIn{{"access", "refresh"}, testUser()});
        // Tests compare these lists whole, check that they are empty or read their first entry, so
        // a call left over from the test before would break them.
        repository_->calls.clear();
        codes_->calls.clear();
        codes_->failure.reset();
        lock_->enabled = false;
        // Each test may be reminded afresh.
        for (const QString& key :
             {EmailVerificationReminder::kReminderKey, EmailVerificationReminder::kDialogKey})
            (void)PreferenceStore::instance().remove(key);
        // The bar is a singleton that outlives the pages. A message left showing would make
        // socialSignInWaitsForTheBrowser fail, since it requires that no bar is shown.
        MessageBar::instance().hide();
    }

    // Runs after each test or data row, so a QML warning fails the row that was running, with the
    // warning text as the failure message.
    void cleanup() {
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Has to stay the first test. It checks where the launch itself lands, so it does not
    // navigate, and it leaves the seen key stored, which init() does not remove.
    void firstLaunchWalksThroughTheSlidesToSignIn() {
        QVERIFY(settledOn("/onboarding"));
        // Holds because main() points the preferences at an empty directory. If an earlier run's
        // file were read here, the slides could already count as seen.
        QVERIFY(!PreferenceStore::instance().contains(OnboardingViewModel::kSeenKey));
        QVERIFY(root_->click("onboardingNext"));
        QVERIFY(root_->click("onboardingNext"));
        // The same button carries a new label on the last slide. Waiting for it proves that two
        // clicks were enough and that the third one lands on the last slide.
        QTRY_COMPARE(root_->item("onboardingNext")->property("text").toString(), QString("Get started"));
        QVERIFY(root_->click("onboardingNext"));
        QVERIFY(settledOn("/login"));
        // The optional tells a stored true from a key that was never written, which would compare
        // as empty.
        QCOMPARE(PreferenceStore::instance().getBool(OnboardingViewModel::kSeenKey), std::optional(true));
    }

    void lockedSplashOffersItsTwoWays() {
        // The stored user and the lock are set before the navigation, so both are in place when
        // the splash looks at them.
        repository_->restoredUser = testUser();
        lock_->enabled = true;
        root_->router().go("/");
        QVERIFY(settledOn("/"));
        // The null check comes first because the button may not exist yet on the early polls, and
        // calling isVisible() on a null item would crash.
        QTRY_VERIFY(root_->item("splashUnlock") && root_->item("splashUnlock")->isVisible());
        QVERIFY(root_->item("splashOtherAccount")->isVisible());
        QVERIFY(root_->click("splashOtherAccount"));
        QVERIFY(settledOn("/login"));
        // Choosing another account does more than change the page: it also signs the stored user
        // out.
        QVERIFY(repository_->calls.contains("logout"));
    }

    void emptySignInIsRefusedUnderTheFields() {
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        QVERIFY(root_->click("loginSubmit"));
        // Only the first error is polled for. Both come from the same click, so once the email
        // error is there the password error is compared at once.
        QTRY_COMPARE(fieldError("loginEmail"), QString("Email is required"));
        QCOMPARE(fieldError("loginPassword"), QString("Password is required"));
        // The form stops an empty sign-in itself, before the repository hears of it.
        QVERIFY(repository_->calls.isEmpty());
    }

    void signInByKeyboardThenSignOut() {
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        // The two leading spaces are deliberate: the recorded call below has the address without
        // them, so the form must trim what was typed.
        QVERIFY(root_->type("loginEmail", "  ana@example.com"));
        QVERIFY(root_->type("loginPassword", "secret1"));
        // The key goes to the window, which passes it to the item with keyboard focus. That is
        // still the password field, so Return there has to submit the form.
        QTest::keyClick(&root_->view(), Qt::Key_Return);
        QVERIFY(settledOn("/home"));
        // Only the first call is compared, as the home screen may add calls of its own. The entry
        // ends in "remember" although the test never touches that checkbox.
        QCOMPARE(repository_->calls.first(), QString("login ana@example.com secret1 remember"));
        QTRY_VERIFY(root_->item("homeDial") && root_->item("homeDial")->isVisible());
        // Wide enough for the sidebar, which signs out.
        QVERIFY(root_->click("sidebarSignOut"));
        QVERIFY(settledOn("/login"));
        // Polled because the page may change before the logout call is recorded.
        QTRY_VERIFY(repository_->calls.contains("logout"));
    }

    void failedSignInShowsTheRedBar() {
        repository_->loginAnswer = left(Failure(AuthFailure("Invalid email or password")));
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        QVERIFY(root_->type("loginEmail", "ana@example.com"));
        QVERIFY(root_->type("loginPassword", "wrong-pass"));
        QVERIFY(root_->click("loginSubmit"));
        QTRY_COMPARE(root_->item("messageBar")->property("text").toString(),
                     QString("Invalid email or password"));
        // The text is set before the bar has faded in. Waiting for full opacity makes sure the
        // picture saved below shows the bar.
        QTRY_COMPARE(root_->item("messageBar")->opacity(), 1.0);
        QCOMPARE(root_->router().location(), QString("/login"));
        QVERIFY(root_->save("auth/login-error"));
    }

    // All that is filled in is valid and the passwords match, so the terms box alone stops the
    // first submit. The last name is left empty and the second submit still succeeds, so it is
    // optional.
    void registrationWithoutTermsIsStopped() {
        root_->router().go("/register");
        QVERIFY(settledOn("/register"));
        QVERIFY(root_->type("registerFirstName", "Ana"));
        QVERIFY(root_->type("registerEmail", "ana@example.com"));
        QVERIFY(root_->type("registerPassword", "Secret-pass1"));
        QVERIFY(root_->type("registerConfirm", "Secret-pass1"));
        QVERIFY(root_->click("registerSubmit"));
        QTRY_COMPARE(root_->item("messageBar")->property("text").toString(),
                     QString("Please agree to the Terms of Use to continue"));
        // Checked before the box is ticked, since the second submit is meant to reach the
        // repository.
        QVERIFY(repository_->calls.isEmpty());
        QVERIFY(root_->click("registerTerms"));
        QVERIFY(root_->click("registerSubmit"));
        QTRY_VERIFY(settledOn("/verify-email"));
        // Registration hands over the address: the screen names it and asks only for the code.
        QTRY_VERIFY(
            root_->item("verifyEmailMessage")->property("text").toString().contains("ana@example.com"));
        QVERIFY(!root_->shown("verifyEmail"));
        QVERIFY(root_->click("verifySignIn"));
        QVERIFY(settledOn("/login"));
    }

    void consentContinueWaitsForTheTerms() {
        root_->router().go("/consent");
        QVERIFY(settledOn("/consent"));
        QVERIFY(root_->click("consentDiagnostics"));
        // Waiting for the tick proves that the click was handled. Without it, the next check could
        // pass simply because nothing had happened yet.
        QTRY_VERIFY(root_->item("consentDiagnostics")->property("checked").toBool());
        QVERIFY(!root_->item("consentContinue")->isEnabled());
        QVERIFY(root_->click("consentTerms"));
        QTRY_VERIFY(root_->item("consentContinue")->isEnabled());
    }

    void aPasswordIsResetStepByStep() {
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        QVERIFY(root_->click("loginForgotPassword"));
        QVERIFY(settledOn("/forgot-password"));
        // Submitting an empty address must only raise the message. The exact call list at the end
        // has no entry for this click.
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_COMPARE(root_->item("messageBar")->property("text").toString(), QString("Enter a valid email"));
        QVERIFY(root_->type("forgotEmail", "ana@example.com"));
        QTest::keyClick(&root_->view(), Qt::Key_Return);
        QTRY_VERIFY(root_->shown("forgotCode"));
        QVERIFY(!root_->shown("forgotEmail"));
        // Only digits, at most six.
        QVERIFY(root_->type("forgotCode", "12a34567"));
        // The letter is dropped, leaving 1234567, and the seventh digit is then cut off, which
        // gives 123456.
        QCOMPARE(root_->item("forgotCode")->property("text").toString(), QString("123456"));
        // Asks for a second code, which is why "forgot" appears twice in the call list below.
        QVERIFY(root_->click("forgotResend"));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotNewPassword"));
        QVERIFY(root_->type("forgotNewPassword", "Strong-pass9"));
        QVERIFY(root_->type("forgotConfirmPassword", "Strong-pass9"));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotDoneHeading"));
        // Compared as a whole, so an extra, missing or reordered call fails. The four entries come
        // from Return, the resend button, the code's submit and the new password's submit.
        QCOMPARE(codes_->calls, QStringList({"forgot ana@example.com", "forgot ana@example.com",
                                             "verifyReset ana@example.com 123456",
                                             "reset ana@example.com 123456 Strong-pass9"}));
        // The same button serves all the steps. On the last one it leads back to signing in.
        QVERIFY(root_->click("forgotSubmit"));
        QVERIFY(settledOn("/login"));
    }

    void aRefusedCodeIsShownInTheRedBar() {
        root_->router().go("/forgot-password");
        QVERIFY(settledOn("/forgot-password"));
        QVERIFY(root_->type("forgotEmail", "ana@example.com"));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotCode"));
        // Set only after the code step is showing, so that asking for the code succeeds and the
        // refusal meets the code itself. init() clears it for the next test.
        codes_->failure = ValidationFailure("Invalid or expired code");
        QVERIFY(root_->type("forgotCode", "000000"));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_COMPARE(root_->item("messageBar")->property("text").toString(),
                     QString("Invalid or expired code"));
        QTRY_COMPARE(root_->item("messageBar")->opacity(), 1.0);
        // A refused code keeps the reader on the same step, with the field still there for another
        // try.
        QVERIFY(root_->shown("forgotCode"));
    }

    void verificationWithoutAnAddressAsksForIt() {
        // No address is passed along with the route, unlike in screenshots(), so the page has to
        // ask for one.
        root_->router().go("/verify-email");
        QVERIFY(settledOn("/verify-email"));
        QVERIFY(root_->shown("verifyEmail"));
        QVERIFY(root_->type("verifyEmail", "new@example.com"));
        QVERIFY(root_->click("verifyResend"));
        // A resend starts a wait of 30 seconds, which the button shows in its own label while it
        // is disabled.
        QTRY_COMPARE(root_->item("verifyResend")->property("text").toString(), QString("Resend in 30s"));
        QVERIFY(!root_->item("verifyResend")->isEnabled());
        QVERIFY(root_->type("verifyCode", "123456"));
        QVERIFY(root_->click("verifySubmit"));
        QVERIFY(settledOn("/login"));
        QCOMPARE(codes_->calls,
                 QStringList({"resend new@example.com", "verifyEmail new@example.com 123456"}));
        QCOMPARE(root_->item("messageBar")->property("text").toString(),
                 QString("Email verified. Please sign in."));
    }

    // The two rows differ in the button pressed and in the result the page must hand back: true
    // for submit, false for skip.
    void thePasswordPageClosesWithItsAnswer_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << "setPasswordSubmit" << true;
        QTest::newRow("skipped") << "setPasswordSkip" << false;
    }
    void thePasswordPageClosesWithItsAnswer() {
        QFETCH(QString, button);
        QFETCH(bool, saved);
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        // Stays empty until the page closes, which tells "no answer yet" from an answer of false.
        std::optional<QVariant> answer;
        // A coroutine lambda reaches its captures through the lambda object. Keeping it in a named
        // local keeps them valid when the coroutine resumes after the page closes. Launching a
        // temporary would leave them dangling.
        auto opener = [&]() -> QCoro::Task<> {
            answer = co_await root_->router().pushForResult("/set-password", {});
        };
        // Starts the coroutine without waiting for it. The test must go on to press the button
        // that lets it finish.
        launch(opener());
        QVERIFY(settledOn("/set-password"));
        QVERIFY(root_->type("setPasswordNew", "Strong-pass9"));
        QVERIFY(root_->type("setPasswordConfirm", "Strong-pass9"));
        QVERIFY(root_->click(button));
        QVERIFY(settledOn("/login"));
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, QVariant(saved));
        // For the skipped row both sides are false: the password was typed in, yet it must not be
        // sent.
        QCOMPARE(repository_->calls.contains("setPassword Strong-pass9"), saved);
    }

    void theHomeScreenOffersVerificationOnce() {
        // Takes a copy of the test user's fields, changes the one flag and builds a new User from
        // it, so the rest of the account stays the same.
        User::Fields unverified = testUser().fields();
        unverified.emailVerified = false;
        repository_->restoredUser = User(unverified);
        root_->router().go("/home");
        QVERIFY(settledOn("/home"));
        // Waits for opened and not just visible, because a popup is visible while it is still
        // animating in, and the picture below needs it complete.
        QTRY_VERIFY(root_->find("verifyDialog") && root_->find("verifyDialog")->property("opened").toBool());
        QVERIFY(root_->save("auth/verify-dialog"));
        QVERIFY(root_->click("verifyDialogLater"));
        // A popup stays visible until its closing animation ends, so this waits for it to be fully
        // gone before navigating again.
        QTRY_VERIFY(!root_->find("verifyDialog")->property("visible").toBool());

        // Back on the home screen within the hour: no dialog again.
        root_->router().go("/home");
        QVERIFY(settledOn("/home"));
        // There is no event to wait for when nothing should happen. Handling the pending events
        // gives a wrongly scheduled dialog the chance to open before the check.
        QCoreApplication::processEvents();
        QVERIFY(!root_->find("verifyDialog")->property("visible").toBool());
        // An hour later, as far as the dialog knows.
        QVERIFY(PreferenceStore::instance().remove(EmailVerificationReminder::kDialogKey));
        root_->router().go("/home");
        QVERIFY(settledOn("/home"));
        QTRY_VERIFY(root_->find("verifyDialog")->property("opened").toBool());
        QVERIFY(root_->click("verifyDialogResend"));
        QVERIFY(settledOn("/verify-email"));
        // This entry has no address and is recorded by the account repository, while the resend
        // button on the verification page goes through codes_ and names the address.
        QVERIFY(repository_->calls.contains("resend"));
        QTRY_COMPARE(root_->item("verifyResend")->property("text").toString(), QString("Resend in 30s"));
        QVERIFY(root_->item("verifyEmailMessage")->property("text").toString().contains("ana@example.com"));
        QVERIFY(root_->click("verifyBack"));
        QVERIFY(settledOn("/home"));
    }

    // Text fields have a column of their own because they must pass more than the others: being a
    // text input and taking the focus when clicked.
    void namesAutomationNeeds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("textFields");
        QTest::newRow("onboarding") << "/onboarding" << QStringList({"onboardingSkip", "onboardingNext"})
                                    << QStringList();
        QTest::newRow("login") << "/login"
                               << QStringList({"loginRememberMe", "loginSubmit", "loginRegisterLink",
                                               "loginForgotPassword", "loginPasswordReveal", "messageBar",
                                               "socialGoogle", "socialApple"})
                               << QStringList({"loginEmail", "loginPassword"});
        QTest::newRow("register") << "/register"
                                  << QStringList({"registerTerms", "registerDiagnostics", "registerSubmit",
                                                  "registerBack", "registerSignInLink", "registerTermsLink",
                                                  "registerPrivacyLink", "socialGoogle", "socialApple"})
                                  << QStringList({"registerFirstName", "registerLastName", "registerEmail",
                                                  "registerPassword", "registerConfirm"});
        QTest::newRow("consent") << "/consent"
                                 << QStringList({"consentTerms", "consentDiagnostics", "consentContinue",
                                                 "consentTermsLink", "consentPrivacyLink"})
                                 << QStringList();
        // The later steps' fields are checked on the way through them.
        QTest::newRow("forgot password") << "/forgot-password" << QStringList({"forgotSubmit", "forgotBack"})
                                         << QStringList({"forgotEmail"});
        QTest::newRow("verify email")
            << "/verify-email" << QStringList({"verifySubmit", "verifyResend", "verifySignIn"})
            << QStringList({"verifyEmail", "verifyCode"});
        QTest::newRow("set password")
            << "/set-password" << QStringList({"setPasswordSubmit", "setPasswordSkip"})
            << QStringList({"setPasswordNew", "setPasswordConfirm"});
    }
    void namesAutomationNeeds() {
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        QFETCH(QStringList, textFields);
        root_->router().go(path);
        QVERIFY(settledOn(path));
        for (const QString& name : names)
            QVERIFY2(root_->item(name), qPrintable(name));
        // Typing goes to the item with the name, so the name sits on what takes the keyboard focus.
        for (const QString& name : textFields) {
            QQuickItem* field = root_->item(name);
            // Compares the class name through the meta-object, which also accepts derived types. A
            // name placed on a wrapper around the input would fail here.
            QVERIFY2(field && field->inherits("QQuickTextInput"), qPrintable(name));
            QVERIFY2(root_->click(name), qPrintable(name));
            QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
        }
    }

    // Each variant adds eight rows: seven plain paths and the locked splash. A row carries the
    // variant's index in kVariants, not the variant itself.
    void screenshots_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("variant");
        for (int variant = 0; variant < kVariants.size(); ++variant) {
            for (const char* path : {"/onboarding", "/login", "/register", "/consent", "/verify-email",
                                     "/home", "/set-password"})
                QTest::addRow("%s %s", path, qPrintable(kVariants[variant].name)) << QString(path) << variant;
            QTest::addRow("locked splash %s", qPrintable(kVariants[variant].name)) << QString("/") << variant;
        }
    }
    void screenshots() {
        QFETCH(QString, path);
        QFETCH(int, variant);
        const Variant& look = kVariants[variant];
        // Theme and locale are set before the navigation and are not put back, so the tests after
        // this one start in the last look used.
        serviceRegistry().get<ThemeCubit>()->setTheme(look.theme);
        useLocale(look.locale);
        // Only these two rows need a stored account: the splash to have something to unlock, the
        // home screen to have someone signed in.
        if (path == "/" || path == "/home")
            repository_->restoredUser = testUser();
        lock_->enabled = path == "/";
        // The address makes the verification page show its code-only form. The form that asks for
        // an address is pictured in resetAndVerificationScreenshots().
        root_->router().go(path, path == "/verify-email" ? QVariant("ana@example.com") : QVariant());
        QVERIFY(settledOn(path));
        if (path == "/")
            QTRY_VERIFY(root_->item("splashUnlock") && root_->item("splashUnlock")->isVisible());
        // The dial reports when it has come to rest. A picture taken earlier could differ from run
        // to run.
        if (path == "/home")
            QTRY_VERIFY(root_->item("homeDialSection") &&
                        root_->item("homeDialSection")->property("settled").toBool());
        // The splash needs a name of its own because "/" without its slash is empty. With a look
        // named "light", "/login" becomes "login-light".
        const QString name = (path == "/" ? QString("splash-locked") : path.mid(1)) + "-" + look.name;
        QVERIFY(root_->save("auth/" + name));
    }

    // The waiting view covers the form while the browser has the sign-in; Cancel brings the form back with
    // no message.
    void socialSignInWaitsForTheBrowser_data() {
        QTest::addColumn<int>("variant");
        for (int variant = 0; variant < kVariants.size(); ++variant)
            QTest::addRow("%s", qPrintable(kVariants[variant].name)) << variant;
    }
    void socialSignInWaitsForTheBrowser() {
        QFETCH(int, variant);
        const Variant& look = kVariants[variant];
        serviceRegistry().get<ThemeCubit>()->setTheme(look.theme);
        useLocale(look.locale);
        root_->router().go("/login");
        QVERIFY(settledOn("/login"));
        QTRY_VERIFY(root_->shown("socialGoogle") && root_->shown("socialApple"));
        QVERIFY(!root_->shown("socialCancel"));
        QVERIFY(root_->click("socialGoogle"));
        QTRY_VERIFY(root_->shown("socialCancel"));
        QVERIFY(root_->save("auth/login-social-waiting-" + look.name));
        QVERIFY(root_->click("socialCancel"));
        QTRY_VERIFY(!root_->shown("socialCancel"));
        // Cancel must leave the form usable, so the provider button has to become enabled again as
        // well as reappear.
        QTRY_VERIFY(root_->item("socialGoogle")->isEnabled());
        QVERIFY(!MessageBar::instance().isShown());
        QCOMPARE(root_->router().location(), QStringLiteral("/login"));
        // Giving up in the browser leaves no trace in the account repository.
        QVERIFY(repository_->calls.isEmpty());
    }

    // Each step of the reset, and verification without an address, as people see them.
    void resetAndVerificationScreenshots_data() {
        QTest::addColumn<int>("variant");
        for (int variant = 0; variant < kVariants.size(); ++variant)
            QTest::addRow("%s", qPrintable(kVariants[variant].name)) << variant;
    }
    // Each row walks the whole reset again, because a step can be pictured only by completing the
    // one before it. The file names are numbered in that order.
    void resetAndVerificationScreenshots() {
        QFETCH(int, variant);
        const Variant& look = kVariants[variant];
        serviceRegistry().get<ThemeCubit>()->setTheme(look.theme);
        useLocale(look.locale);
        root_->router().go("/verify-email");
        QVERIFY(settledOn("/verify-email"));
        QVERIFY(root_->save("auth/verify-email-ask-address-" + look.name));

        root_->router().go("/forgot-password");
        QVERIFY(settledOn("/forgot-password"));
        QVERIFY(root_->type("forgotEmail", "ana@example.com"));
        QVERIFY(root_->save("auth/forgot-password-1-email-" + look.name));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotCode"));
        QVERIFY(root_->type("forgotCode", "123456"));
        QVERIFY(root_->save("auth/forgot-password-2-code-" + look.name));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotNewPassword"));
        QVERIFY(root_->type("forgotNewPassword", "Strong-pass9"));
        // Taken with only the first field filled, so the picture shows the confirmation field
        // still empty.
        QVERIFY(root_->save("auth/forgot-password-3-password-" + look.name));
        QVERIFY(root_->type("forgotConfirmPassword", "Strong-pass9"));
        QVERIFY(root_->click("forgotSubmit"));
        QTRY_VERIFY(root_->shown("forgotDoneHeading"));
        QVERIFY(root_->save("auth/forgot-password-4-done-" + look.name));
    }

    // The smallest window the client allows: the forms keep their width and scroll instead of overlapping.
    void smallestWindow_data() {
        QTest::addColumn<QString>("path");
        // The control expected at the bottom of the form, used to check that the content ends
        // within the form.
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
        // The window is shared by all the tests, so its size is kept here and restored at the end.
        const QSize normal = root_->view().size();
        root_->view().resize(720, 560);
        root_->router().go(path);
        QVERIFY(settledOn(path));
        auto* form = root_->currentPage()->findChild<QQuickItem*>("formColumn");
        QVERIFY(form->width() <= 420);
        // The parent of an item inside a Flickable is the flickable's content item, so the
        // scrolling frame itself is two levels up.
        auto* frame = form->parentItem()->parentItem();
        // The scrollable height must reach the form's lower edge. A form at y 40 that is 700 high
        // needs at least 740, or its end could not be scrolled into view.
        QVERIFY(frame->property("contentHeight").toReal() >= form->y() + form->height());
        // Maps the item's top edge into the form's coordinates and adds its height. An item at 660
        // that is 40 high ends at 700, which a 700 high form just holds.
        QVERIFY(root_->item(lastItem)->mapToItem(form, QPointF()).y() + root_->item(lastItem)->height() <=
                form->height());
        QVERIFY(root_->save("auth/" + path.mid(1) + "-small"));
        root_->view().resize(normal);
    }

private:
    // Nothing answers on the far side: no backend, no native host, so there is never a tunnel to adopt.
    void registerTheRest(ServiceRegistry& registry) {
        // The registry gets the same objects the tests hold, so flipping a flag or a failure in a
        // test changes what the running application sees.
        registry.registerSingleton<DeviceLock>(lock_);
        registry.registerSingleton<AccountCodes>(codes_);
        // The private session bus has no notification server: reminders go nowhere, quietly.
        registry.registerLazySingleton<DesktopNotifications>(
            [] { return std::make_shared<DesktopNotifications>(); });
        // Built on first use, and so after this function has returned. It captures the registry by
        // reference and the fixture by pointer, and both must still exist then.
        registry.registerLazySingleton<PushNotifications>([this, &registry] {
            return std::make_shared<PushNotifications>(
                link_.appSide(), PushNotifications::Services{.local = registry.get<DesktopNotifications>()});
        });
        // Fetched right away, unlike the lazy services, so SecureStorage must already be
        // registered when the harness calls this function. The one client is shared by the consent
        // and connection services.
        const auto api = std::make_shared<ApiClient>(registry.get<SecureStorage>());
        registry.registerSingleton<ConsentService>(
            std::make_shared<ConsentService>(PreferenceStore::instance(), api));
        registry.registerLazySingleton<ConnectivityWatch>([] { return ConnectivityWatch::start(); });
        registry.registerLazySingleton<ConnectionBloc>([this, api] {
            return std::make_shared<ConnectionBloc>(
                std::make_shared<ConnectionRepositoryImpl>(std::make_shared<ConnectionRemoteDataSource>(api)),
                std::make_shared<VpnMethodChannel>(link_.appSide()),
                ConnectionPreferences(PreferenceStore::instance()));
        });
    }

    // As the language picker does: the texts and the layout direction follow the choice.
    void useLocale(const QString& language) {
        serviceRegistry().get<LocaleCubit>()->setLocale(QLocale(language));
    }

    // The page for path is shown and its form has finished rising into view.
    bool settledOn(const QString& path) {
        // False while there is no page, and true at once for a page without a form. Otherwise the
        // form must be fully opaque with no offset left. The page is looked up again on each poll
        // because navigation replaces it.
        auto risen = [this] {
            QQuickItem* page = root_->currentPage();
            auto* form = page ? page->findChild<QQuickItem*>("formColumn") : nullptr;
            return page && (!form || (form->opacity() == 1.0 && form->property("rise").toReal() == 0.0));
        };
        // The route is waited for first. Otherwise the old page, already at rest, could satisfy
        // the second check. The animation then gets up to five seconds.
        return root_->settledOn(path) && QTest::qWaitFor(risen, 5000);
    }

    QString fieldError(const QString& name) const {
        // The object name sits on the text input itself, while the error text belongs to the field
        // around it, one level up.
        return root_->item(name)->parentItem()->property("errorText").toString();
    }

    // Members are destroyed in reverse order, so being declared first makes the link the last to
    // go, after the fakes and the harness.
    channel::LocalMessengerLink link_;
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<FakeAccountCodes> codes_ = std::make_shared<FakeAccountCodes>();
    std::shared_ptr<RefusingLock> lock_ = std::make_shared<RefusingLock>();
    // Declared last so that the fakes it is built from already exist, and so that it would go
    // first even if cleanupTestCase() had not reset it.
    std::unique_ptr<RootViewHarness> root_;
};

int main(int argc, char* argv[]) {
    // The pages read and write the user's preference file; this test gets an empty one of its own.
    QTemporaryDir configHome;
    // Set before anything opens the preferences. The directory is deleted when configHome goes out
    // of scope, which is after the test object and the application are gone.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // No system bus: nothing here may reach a real polkit or keychain.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrow-system-bus");
    // Created after both variables are set, so nothing the application starts can see the real
    // environment's values.
    QGuiApplication application(argc, argv);
    AuthScreensTest test;
    // The result becomes the exit code and is nonzero when a test fails, which is how a test
    // runner learns of it.
    return QTest::qExec(&test, argc, argv);
}

#include "AuthScreensTest.moc"
