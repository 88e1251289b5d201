// The settings screen in the root view, offscreen, over the real controller and the real preference
// store: both sides of every switch, the tiles the feature flags offer, the auto-connect triggers and what
// the host is told, multi-hop with its question and while unavailable, diagnostics sharing, the theme
// choice, signing out, and deleting the account with a wrong and a right password. Every scenario fails on
// a QML warning; the screenshots go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#include "FakeVpnPlatform.h"
#endif
#include "LoopbackAppConfig.h"
#include "RootViewHarness.h"
#include "core/automation/ItemVisibility.h"
#include "core/consent/ConsentService.h"
#include "core/devicelock/BiometricAuth.h"
#include "core/di/ServiceRegistry.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/LocaleCubit.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/domain/SettingsKeys.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/settings/presentation/SettingsViewModel.h"

#include <QQuickItem>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;
using namespace kestrow::SettingsKeys;

namespace {

// The same address goes to the harness as the signed-in email and to the fake account as the
// restored user, so both describe one person.
const QString kEmail = QStringLiteral("ana@example.com");
// The one password that AccountBackend::deleteAccount() accepts; anything else is refused.
const QString kPassword = QStringLiteral("Correct1horse");
// The size init() gives the window before each scenario. The screenshots show the view again at
// the size of their own row.
const QSize kWide(1280, 800);

// The real local preferences; the account's deletion answers as the backend would for this password.
class AccountBackend : public SettingsRepository {
public:
    // The real repository gets null for its first argument and the harness's store for its second.
    // Loading and saving local settings are the two calls passed on to it; a further method
    // forwarded to real_ would run with that null.
    explicit AccountBackend(PreferenceStore& store)
        : real_(nullptr, store) {}

    // Passwords in the order they were submitted, refused ones included, since deleteAccount()
    // records before it checks. init() empties the list.
    QStringList deletions;
    // Read when isMultiHopAvailable() runs, so a scenario sets it before openSettings() builds the
    // tiles. init() puts it back to true.
    bool multiHopAvailable = true;

    AppSettings loadLocalSettings() override { return real_.loadLocalSettings(); }
    // Not a coroutine itself: it hands back the real repository's own task, so whoever awaits it
    // waits for the real save and gets its result.
    QCoro::Task<Done> saveLocalSettings(AppSettings settings) override {
        return real_.saveLocalSettings(settings);
    }
    // Succeeds with an empty list and without waiting for anything, like the other account calls
    // below that these scenarios do not look into.
    QCoro::Task<Either<Failure, QList<Device>>> getDevices() override { co_return right(QList<Device>()); }
    QCoro::Task<Either<Failure, QList<UserSession>>> getSessions() override {
        co_return right(QList<UserSession>());
    }
    QCoro::Task<> registerCurrentDevice() override { co_return; }
    QCoro::Task<Done> revokeDevice(QString) override { co_return right(std::monostate()); }
    QCoro::Task<Done> revokeSession(QString) override { co_return right(std::monostate()); }
    QCoro::Task<Done> revokeAllSessions() override { co_return right(std::monostate()); }
    QCoro::Task<Done> changePassword(QString, QString) override { co_return right(std::monostate()); }
    // Succeeds for kPassword and answers anything else with a failure. The text of that failure is
    // what aRefusedDeletionStaysAndSaysWhy() expects to read in the message bar, so the two must
    // change together.
    QCoro::Task<Done> deleteAccount(QString password) override {
        // Recorded before the comparison, so a test can tell a refused request from one that was
        // never sent.
        deletions << password;
        if (password != kPassword)
            co_return left(Failure(ServerFailure("Password is incorrect")));
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, QString>> exportPersonalData() override { co_return right(QString("{}")); }
    // Reads the field at the time of the call, so the same backend object can serve scenarios with
    // and without multi-hop.
    QCoro::Task<bool> isMultiHopAvailable() override { co_return multiHopAvailable; }

private:
    SettingsRepositoryImpl real_;
};

QUrl standIn() {
    return QUrl(QStringLiteral("qrc:/settings-test/StandInPage.qml"));
}

} // namespace

// One harness, account, host and consent server serve the whole run, while init() and cleanup()
// open and close a fresh view around each data row. A scenario first sets flags, preferences or
// backend answers, then calls openSettings(), which makes the route factory in routes() build a
// new cubit, view model and tiles from that state. After that it acts on items by name and
// compares what the store, the host, the account or the router was left with.
class SettingsScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the account and the configuration are ready before the harness is built,
    // and the backend comes after it because it needs the harness's preference store. The page
    // factory reads backend_ when /settings is opened, so assigning it last is early enough.
    void initTestCase() {
        // Diagnostics sharing reports the choice to the backend.
        consents_.route("POST", "/api/v1/users/me/consents", CannedResponse{201, R"({"ok":true})"});
        // Done before any page exists, because opening /settings creates the ApiClient through
        // which the diagnostics tile reports.
        initializeAppConfigFor(consents_);
        account_->restoredUser = testUser(kEmail);
        // The routes are given as a callable. It captures this, so the table's factories work on
        // the members of this test object.
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = account_,
            .signedInEmail = kEmail,
        });
        // Shares the harness's store, so what the page saves is what the scenarios read through
        // root_->preferences().
        backend_ = std::make_shared<AccountBackend>(root_->preferences());
    }

    // The flags are set through a static call and would outlast the harness, so they are put back
    // to the empty set as well.
    void cleanupTestCase() {
        root_.reset();
        FeatureFlags::apply(nlohmann::ordered_json::object());
    }

    // Everything is reset before openView(), so the new view and the pages in it start from the
    // clean state and not from what the previous row left behind.
    void init() {
        RootViewHarness::failOnWarnings();
        // An empty object overrides no flag. The "all on" row of theFlagsDecideWhichTriggersShow()
        // relies on this: it turns nothing off and expects all four tiles.
        FeatureFlags::apply(nlohmann::ordered_json::object());
        // Removed rather than set to false, so each switch starts from its default: notifications
        // on, the other switches off. The multi-hop scenario also needs the key to be absent,
        // because it compares with std::nullopt. A new tile that stores a key needs an entry here.
        for (const QString& key :
             {kKillSwitch, kSplitTunneling, kAutoConnect, kNotifications, AutoConnectTriggers::kBootKey,
              AutoConnectTriggers::kWifiKey, AutoConnectTriggers::kMobileKey,
              AutoConnectTriggers::kNetworkKey, MultiHopTile::kEnabledKey, ConsentService::kCrashConsentKey})
            QVERIFY(root_->preferences().remove(key));
        // Some scenarios compare the host's whole call list, so a call left over from an earlier
        // row would fail them.
        host_->calls.clear();
        backend_->multiHopAvailable = true;
        account_->calls.clear();
        // Signing out and deleting the account end the session, so the user to restore is set
        // again for each row.
        account_->restoredUser = testUser(kEmail);
        backend_->deletions.clear();
        MessageBar::instance().hide();
        QVERIFY(root_->openView());
        QVERIFY(root_->show(kWide));
    }

    // The view is closed before the warnings are collected, so a binding that breaks while the
    // page is torn down fails the scenario too. The warnings are joined into the failure message,
    // one to a line.
    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Each switch stores its value and shows it, on and off again; it shows the store, not the click.
    void eachSwitchTurnsOnAndOff_data() {
        // The item to click, the preference it must write, and the state it shows while that
        // preference is absent.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initially");
        QTest::newRow("kill switch") << "settingsKillSwitch" << kKillSwitch << false;
        QTest::newRow("split tunnelling") << "settingsSplitTunneling" << kSplitTunneling << false;
        QTest::newRow("auto-connect") << "settingsAutoConnect" << kAutoConnect << false;
        // The one switch that is on without a stored value, so its first click has to store false
        // and its second true.
        QTest::newRow("notifications") << "settingsNotifications" << kNotifications << true;
        QTest::newRow("reconnect on restart")
            << "tileReconnectOnRestart" << AutoConnectTriggers::kBootKey << false;
        QTest::newRow("auto-connect on Wi-Fi")
            << "tileAutoConnectWifi" << AutoConnectTriggers::kWifiKey << false;
        QTest::newRow("auto-connect on mobile data")
            << "tileAutoConnectMobile" << AutoConnectTriggers::kMobileKey << false;
        QTest::newRow("diagnostics") << "tileDiagnostics" << ConsentService::kCrashConsentKey << false;
    }
    void eachSwitchTurnsOnAndOff() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, initially);
        openSettings();
        // The server keeps counting through the whole run, so the scenario measures the increase
        // and not the total.
        const int reports = consents_.count("POST", "/api/v1/users/me/consents");
        QCOMPARE(root_->item(name)->property("checked").toBool(), initially);
        // The opposite of the default comes first, because each click flips the switch. For the
        // kill switch that is true and then false; for notifications false and then true.
        for (const bool wanted : {!initially, initially}) {
            QVERIFY(root_->click(name));
            // An absent key does not equal optional(false), so going back to the default must
            // store the value and not merely drop the key.
            QTRY_COMPARE(root_->preferences().getBool(key), std::optional(wanted));
            // Checked after the store, so a switch that moved without saving, or saved without
            // moving, fails.
            QTRY_COMPARE(root_->item(name)->property("checked").toBool(), wanted);
        }
        // The consent to crash reports is the backend's to know as well.
        if (key == ConsentService::kCrashConsentKey)
            QTRY_COMPARE(consents_.count("POST", "/api/v1/users/me/consents"), reports + 2);
    }

    // The whole card is the switch's target, not just the knob.
    void tappingTheCardFlipsItsSwitch() {
        // Clicks the card away from its switch and expects the same result as a click on the
        // switch itself.
        openSettings();
        QQuickItem* toggle = root_->item("settingsKillSwitch");
        // Relies on the switch being a direct child of its card in the QML. An extra item between
        // them would make this a smaller area than the card.
        QQuickItem* card = toggle->parentItem();
        // A point 40 pixels in from the card's left edge and halfway down, far from the switch at
        // the other end. mouseClick() takes window coordinates, hence the mapping to the scene.
        const QPointF cardStart = card->mapToScene(QPointF(40, card->height() / 2));
        QTest::mouseClick(&root_->view(), Qt::LeftButton, {}, cardStart.toPoint());
        QTRY_COMPARE(root_->preferences().getBool(kKillSwitch), std::optional(true));
        QTRY_VERIFY(toggle->property("checked").toBool());
    }

    void theFlagsDecideWhichSwitchesShow_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("name");
        QTest::newRow("kill switch") << "killSwitch"
                                     << "settingsKillSwitch";
        QTest::newRow("split tunnelling") << "splitTunneling"
                                          << "settingsSplitTunneling";
    }
    void theFlagsDecideWhichSwitchesShow() {
        QFETCH(QString, flag);
        QFETCH(QString, name);
        // The nested braces make an object with one pair, such as {"killSwitch": false}. It is
        // applied before the page is built, so the page is made with the flag already off.
        FeatureFlags::apply(nlohmann::ordered_json{{flag.toStdString(), false}});
        openSettings();
        QVERIFY(!root_->shown(name));
        // Shows that the rest of the page is there, so the check above cannot pass on an empty
        // page.
        QVERIFY(root_->shown("settingsAutoConnect"));
    }

    void choosingAppsShowsOnlyWhileSplitTunnellingIsOn() {
        openSettings();
        // init() removed the stored value and split tunnelling is off by default, so the tile must
        // be hidden at first.
        QVERIFY(!root_->shown("settingsChooseApps"));
        QVERIFY(root_->click("settingsSplitTunneling"));
        QTRY_VERIFY(root_->shown("settingsChooseApps"));
        QVERIFY(root_->click("settingsChooseApps"));
        QTRY_VERIFY(root_->settledOn("/settings/split-tunnel"));
    }

    // The network triggers are summed up for the host: either of them keeps its reconnect on.
    void theHostHearsTheAutoConnectTriggers() {
        // Clicks through the triggers one after another on the same page, so each step builds on
        // the state left by the one before.
        openSettings();
        // One click on a tile, the network sum that must be stored afterwards, and the exact call
        // the host must receive.
        struct Step {
            const char* tile;
            bool network;
            QString told;
        };
        // In "setAutoConnect 0 1" the first number is the restart trigger and the second the
        // network sum. Wi-Fi on gives 1, mobile on keeps it at 1, Wi-Fi off still leaves 1 because
        // mobile is on, and mobile off brings it to 0. The last two steps flip the restart trigger
        // alone, and the network sum stays 0.
        const QList<Step> steps{
            {"tileAutoConnectWifi", true, "setAutoConnect 0 1"},
            {"tileAutoConnectMobile", true, "setAutoConnect 0 1"},
            {"tileAutoConnectWifi", true, "setAutoConnect 0 1"},
            {"tileAutoConnectMobile", false, "setAutoConnect 0 0"},
            {"tileReconnectOnRestart", false, "setAutoConnect 1 0"},
            {"tileReconnectOnRestart", false, "setAutoConnect 0 0"},
        };
        for (const Step& step : steps) {
            // Emptied before each click, so the comparison below demands exactly one call for this
            // step.
            host_->calls.clear();
            QVERIFY(root_->click(step.tile));
            QTRY_COMPARE(host_->calls, QStringList{step.told});
            // Compared without waiting: by the time the host has been told, the sum must already
            // be in the store.
            QCOMPARE(root_->preferences().getBool(AutoConnectTriggers::kNetworkKey),
                     std::optional(step.network));
        }
    }

    // Each row names the flags to turn off and the tiles that must remain; a tile that is not
    // listed must be hidden.
    void theFlagsDecideWhichTriggersShow_data() {
        QTest::addColumn<QStringList>("off");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"tileReconnectOnRestart", "tileAutoConnectWifi", "tileAutoConnectMobile",
                              "tileAlwaysOnVpn"};
        QTest::newRow("all on") << QStringList{} << all;
        QTest::newRow("no start-up trigger")
            << QStringList{"autoConnectOnBoot"}
            << QStringList{"tileAutoConnectWifi", "tileAutoConnectMobile", "tileAlwaysOnVpn"};
        // Both flags are off here. The restart and always-on tiles do not depend on them and stay.
        QTest::newRow("no network triggers") << QStringList{"autoConnectOnNetworkChange", "smartAutoConnect"}
                                             << QStringList{"tileReconnectOnRestart", "tileAlwaysOnVpn"};
        // With smartAutoConnect the only one of the three flags left on, none of the tiles may
        // show, not even the always-on one.
        QTest::newRow("smart auto-connect alone")
            << QStringList{"autoConnectOnBoot", "autoConnectOnNetworkChange"} << QStringList{};
    }
    void theFlagsDecideWhichTriggersShow() {
        QFETCH(QStringList, off);
        QFETCH(QStringList, shown);
        // Starts as an explicit object, so the row with nothing to turn off applies {} and not a
        // JSON null.
        nlohmann::ordered_json flags = nlohmann::ordered_json::object();
        for (const QString& flag : off)
            flags[flag.toStdString()] = false;
        FeatureFlags::apply(flags);
        openSettings();
        // Goes through all four tiles and not just the expected ones, so a tile that shows when it
        // should be hidden fails as well. The tile's name is the failure message.
        for (const char* name :
             {"tileReconnectOnRestart", "tileAutoConnectWifi", "tileAutoConnectMobile", "tileAlwaysOnVpn"})
            QVERIFY2(root_->shown(name) == shown.contains(name), name);
    }

    void alwaysOnOpensTheSystemsNetworkSettings() {
        openSettings();
        QVERIFY(root_->click("tileAlwaysOnVpn"));
        // The whole list is compared, so opening the page must not have called the host either.
        QTRY_COMPARE(host_->calls, QStringList{"openVpnSettings"});
    }

    // Nothing changes until the question is answered with "Enable"; off needs no question.
    void multiHopAsksBeforeItTurnsOn() {
        // Runs three rounds on one page: asked and cancelled, asked and enabled, then turned off
        // without a question.
        openSettings();
        QTRY_VERIFY(root_->shown("tileMultiHop"));
        QVERIFY(root_->click("tileMultiHop"));
        QTRY_VERIFY(root_->shown("multiHopEnableCancel"));
        QVERIFY(root_->click("multiHopEnableCancel"));
        QTRY_VERIFY(!root_->shown("multiHopEnable"));
        // Still absent: cancelling must not even store false.
        QCOMPARE(root_->preferences().getBool(MultiHopTile::kEnabledKey), std::nullopt);
        QVERIFY(!root_->item("tileMultiHop")->property("checked").toBool());

        QVERIFY(root_->click("tileMultiHop"));
        QTRY_VERIFY(root_->shown("multiHopEnable"));
        QVERIFY(root_->click("multiHopEnable"));
        QTRY_COMPARE(root_->preferences().getBool(MultiHopTile::kEnabledKey), std::optional(true));
        QTRY_VERIFY(root_->item("tileMultiHop")->property("checked").toBool());
        QCOMPARE(MessageBar::instance().text(),
                 QStringLiteral("Multi-hop on — reconnect to route through two servers."));

        // Clears the first message away before the second one is provoked.
        MessageBar::instance().hide();
        QVERIFY(root_->click("tileMultiHop"));
        QTRY_COMPARE(root_->preferences().getBool(MultiHopTile::kEnabledKey), std::optional(false));
        QTRY_VERIFY(!root_->item("tileMultiHop")->property("checked").toBool());
        QCOMPARE(MessageBar::instance().text(), QStringLiteral("Multi-hop off — reconnect to apply."));
        // Turning off went straight through: the value is stored and the question is not on
        // screen.
        QVERIFY(!root_->shown("multiHopEnable"));
    }

    // Stored on but unavailable reads as off, and asking for it only says why not.
    void unavailableMultiHopOnlySaysSo() {
        // Both the backend's answer and the stored choice are set before the page is opened, so
        // the tile is built with them.
        backend_->multiHopAvailable = false;
        QVERIFY(root_->preferences().setBool(MultiHopTile::kEnabledKey, true));
        openSettings();
        QTRY_VERIFY(root_->shown("tileMultiHop"));
        QVERIFY(!root_->item("tileMultiHop")->property("checked").toBool());
        QVERIFY(root_->click("tileMultiHop"));
        QTRY_VERIFY(MessageBar::instance().isShown());
        QCOMPARE(MessageBar::instance().text(),
                 QStringLiteral("Multi-hop is temporarily unavailable — try again shortly."));
        QVERIFY(!root_->shown("multiHopEnable"));
        // The stored choice stays true although the tile reads as off; neither showing the tile
        // nor clicking it may overwrite what the user chose.
        QCOMPARE(root_->preferences().getBool(MultiHopTile::kEnabledKey), std::optional(true));
    }

    // The system row comes last, so this scenario leaves the mode at System, which is what the
    // arrow-key scenario compares with at its end.
    void theThemeChoiceAppliesAndIsHighlighted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::newRow("light") << "settingsThemeLight" << ThemeCubit::Mode::Light;
        QTest::newRow("dark") << "settingsThemeDark" << ThemeCubit::Mode::Dark;
        QTest::newRow("system") << "settingsThemeSystem" << ThemeCubit::Mode::System;
    }
    void theThemeChoiceAppliesAndIsHighlighted() {
        QFETCH(QString, name);
        QFETCH(ThemeCubit::Mode, mode);
        openSettings();
        QVERIFY(root_->click(name));
        // The cubit and the button are checked separately: the choice must take effect and also be
        // the one marked.
        QTRY_COMPARE(serviceRegistry().get<ThemeCubit>()->mode(), mode);
        QTRY_VERIFY(root_->item(name)->property("checked").toBool());
    }

    // The theme's choices are a group of radio buttons: the arrows move across it and stop at its ends.
    void theArrowsMoveAcrossTheThemeChoices() {
        openSettings();
        // Focus is given as the Tab key would give it; the arrows then start from the first
        // choice.
        root_->item("settingsThemeSystem")->forceActiveFocus(Qt::TabFocusReason);
        // Sends one key and names the choice that must hold the focus afterwards; that name is
        // also the failure message.
        const auto press = [&](Qt::Key key, const char* focused) {
            QTest::keyClick(&root_->view(), key);
            QVERIFY2(root_->item(focused)->hasActiveFocus(), focused);
        };
        // The order is system, light, dark. Left on the first stays there, two presses of Right
        // reach dark, a third stays on dark, and Left goes back to light.
        press(Qt::Key_Left, "settingsThemeSystem");
        press(Qt::Key_Right, "settingsThemeLight");
        press(Qt::Key_Right, "settingsThemeDark");
        press(Qt::Key_Right, "settingsThemeDark");
        press(Qt::Key_Left, "settingsThemeLight");
        // The arrows move the focus but do not choose: after five presses the mode is still
        // System.
        QCOMPARE(serviceRegistry().get<ThemeCubit>()->mode(), ThemeCubit::Mode::System);
    }

    void theAccountTilesLeadToTheirPages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::newRow("change password") << "settingsChangePassword"
                                         << "/change-password";
        QTest::newRow("devices") << "settingsDevices"
                                 << "/settings/devices";
        QTest::newRow("sessions") << "settingsSessions"
                                  << "/settings/sessions";
        QTest::newRow("export") << "settingsExport"
                                << "/settings/export";
    }
    void theAccountTilesLeadToTheirPages() {
        QFETCH(QString, name);
        QFETCH(QString, location);
        openSettings();
        QVERIFY(root_->click(name));
        QTRY_VERIFY(root_->settledOn(location));
        // openSettings() put /settings on the stack and the tile opened its page above it, so
        // going back once must reveal the settings again.
        RootViewHarness::router().pop();
        QTRY_VERIFY(root_->settledOn("/settings"));
    }

    // Tabbing on from the top reaches the last tile, and the list scrolls to show where the focus is.
    void theKeyboardReachesEveryTile() {
        openSettings();
        QQuickItem* last = root_->item("settingsDeleteAccount");
        // The last tile has to start out of sight, otherwise the check after the loop would say
        // nothing about scrolling.
        QVERIFY(!isShown(last));
        // Stops as soon as the tile has the focus. The limit of 40 presses ends the loop if the
        // focus never gets there, and the check below then fails.
        for (int presses = 0; presses < 40 && !last->hasActiveFocus(); ++presses)
            QTest::keyClick(&root_->view(), Qt::Key_Tab);
        QVERIFY(last->hasActiveFocus());
        QTRY_VERIFY(isShown(last));
        // Reaching the tile is not enough: Return has to activate it as a click would and bring up
        // the password question.
        QTest::keyClick(&root_->view(), Qt::Key_Return);
        QTRY_VERIFY(root_->shown("deleteAccountPassword"));
    }

    // Signing out is tried from a page that was just opened and from one that was covered by
    // another page and uncovered again.
    void signingOutLandsOnSignIn_data() {
        QTest::addColumn<bool>("cameBack");
        QTest::newRow("first visit") << false;
        QTest::newRow("back from a page") << true;
    }
    void signingOutLandsOnSignIn() {
        QFETCH(bool, cameBack);
        openSettings();
        if (cameBack) {
            QVERIFY(root_->click("settingsChangePassword"));
            QTRY_VERIFY(root_->settledOn("/change-password"));
            RootViewHarness::router().pop();
            QTRY_VERIFY(root_->settledOn("/settings"));
        }
        QVERIFY(root_->click("settingsSignOut"));
        QTRY_VERIFY(root_->settledOn("/login"));
        // init() emptied the calls, so this logout belongs to this scenario.
        QVERIFY(account_->calls.contains("logout"));
    }

    // A wrong password must leave the user signed in on the settings page, with the backend's
    // reason shown as an error.
    void aRefusedDeletionStaysAndSaysWhy() {
        openSettings();
        deleteWith("wrong-password");
        QTRY_VERIFY(MessageBar::instance().isShown());
        QCOMPARE(MessageBar::instance().text(), QStringLiteral("Password is incorrect"));
        QVERIFY(MessageBar::instance().isError());
        // One entry means the password reached the backend unchanged and was sent once.
        QCOMPARE(backend_->deletions, QStringList{"wrong-password"});
        QVERIFY(!account_->calls.contains("logout"));
        QVERIFY(root_->settledOn("/settings"));
    }

    // The right password must do both: delete the account at the backend and end the session here.
    void aDeletedAccountIsSignedOutOnSignIn() {
        openSettings();
        deleteWith(kPassword);
        QTRY_VERIFY(root_->settledOn("/login"));
        QCOMPARE(backend_->deletions, QStringList{kPassword});
        QVERIFY(account_->calls.contains("logout"));
    }

    // The row's tag is also the name its screenshot is saved under, so tags must stay unique. The
    // look selects the theme or language and, by its prefix, which part of the page is brought up.
    void screenshots_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("window");
        for (const QString& look : RootViewHarness::screenLooks())
            QTest::newRow(qPrintable("settings-" + look)) << look << kWide;
        QTest::newRow("settings-dark-narrow") << "dark" << QSize(420, 860);
        // The main window's minimum size with the largest text.
        QTest::newRow("settings-smallest-large-text") << "large-text" << QSize(720, 560);
        QTest::newRow("settings-delete-dialog") << "dialog" << kWide;
        for (const QString& look : RootViewHarness::screenLooks()) {
            QTest::newRow(qPrintable(QString("settings-tiles-%1").arg(look)))
                << QString("tiles-") + look << kWide;
            QTest::newRow(qPrintable(QString("settings-multihop-dialog-%1").arg(look)))
                << QString("multihop-") + look << kWide;
        }
    }
    void screenshots() {
        QFETCH(QString, look);
        QFETCH(QSize, window);
        // "tiles-german" is the tiles in German; "dialog" is in the dark theme in English.
        RootViewHarness::applyLook(look.section('-', -1));
        // Stored before the page loads, so the pictures show a switch that is on beside others
        // that are off.
        QVERIFY(root_->preferences().setBool(kKillSwitch, true));
        // init() already showed the view at kWide; this applies the size of the row before the
        // page is opened.
        QVERIFY(root_->show(window));
        openSettings();
        if (look == "dialog") {
            QVERIFY(root_->click("settingsDeleteAccount"));
            QTRY_VERIFY(root_->shown("deleteAccountPassword"));
            QVERIFY(root_->type("deleteAccountPassword", "secret"));
        }
        // Both prefixes scroll to the same place; the multi-hop looks then open the question on
        // top of it.
        if (look.startsWith("tiles-") || look.startsWith("multihop-")) {
            QTRY_VERIFY(root_->shown("tileMultiHop"));
            // The connection tiles at the top of the list, under their section's header.
            QObject* flick = root_->find("settingsList")->property("contentItem").value<QObject*>();
            const auto* content = flick->property("contentItem").value<QQuickItem*>();
            // Measured against the scrolled content and not the window, so the result does not
            // depend on how far the list is scrolled now.
            const QPointF killSwitch = root_->item("settingsKillSwitch")->mapToItem(content, QPointF());
            // Leaves 70 pixels above the switch for the section's header: a switch at 500 in the
            // content gives a contentY of 430.
            flick->setProperty("contentY", killSwitch.y() - 70);
        }
        if (look.startsWith("multihop-")) {
            QVERIFY(root_->click("tileMultiHop"));
            QTRY_VERIFY(root_->shown("multiHopEnable"));
            // Waits until the dialog has faded in completely, so the picture does not catch it
            // half transparent.
            QTRY_COMPARE(root_->find("multiHopDialog")->property("opacity").toReal(), 1.0);
        }
        if (look == "arabic") {
            // The switches stand at the end of the reading direction, on the left.
            QVERIFY(root_->centre("settingsKillSwitch").x() < root_->centre("settingsSignOut").x());
        }
        QVERIFY(root_->save(QTest::currentDataTag()));
        // The Arabic and German looks change the language for the whole application; later rows
        // and scenarios look for English texts.
        serviceRegistry().get<LocaleCubit>()->choose("en");
    }

private:
    // Only /settings gets the real page and a view model. The other locations are there so that
    // navigation has somewhere to land.
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append(
            {"/settings", QUrl("qrc:/qt/qml/Kestrow/Settings/presentation/SettingsPage.qml"),
             [this](RouteEntry&) -> QObject* {
                 // Made anew each time the page is opened, so the cubit reads the preferences and
                 // flags the scenario has just set.
                 auto cubit =
                     std::make_shared<SettingsCubit>(backend_, account_, serviceRegistry().get<ThemeCubit>());
                 PreferenceStore& preferences = root_->preferences();
                 const auto keys = serviceRegistry().get<SecureStorage>();
                 // The backend is shared by the cubit and the multi-hop tile, and the preference
                 // store by all four tiles, so the scenarios see what any of them does through the
                 // same two objects.
                 auto* model = new SettingsViewModel(
                     cubit, RootViewHarness::navigator(),
                     {new AutoConnectTriggers(preferences, host_), new MultiHopTile(preferences, backend_),
                      new BiometricTile(std::make_shared<BiometricAuth>(preferences)),
                      new DiagnosticsTile(
                          std::make_shared<ConsentService>(preferences, std::make_shared<ApiClient>(keys)))});
                 // Loading starts once the model already holds the cubit, so the model is in place
                 // before the first results arrive.
                 cubit->load();
                 return model;
             }});
        // These have no factory, hence no view model: the scenarios care about the location and
        // not about what the page shows.
        for (const char* path : {"/", "/home", "/login", "/change-password", "/settings/devices",
                                 "/settings/sessions", "/settings/export", "/settings/split-tunnel"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    // Goes to /home first and pushes /settings above it, so the page has one below it as in real
    // use. Flags, preferences and backend answers must be set before this call, because the push
    // builds the page.
    void openSettings() {
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/settings"));
        QTRY_VERIFY(root_->settledOn("/settings"));
    }

    // Ends with the click on the confirm button and does not wait for the answer; the caller waits
    // for the outcome it expects.
    void deleteWith(const QString& password) {
        QVERIFY(root_->click("settingsDeleteAccount"));
        QTRY_VERIFY(root_->shown("deleteAccountPassword"));
        QVERIFY(root_->type("deleteAccountPassword", password));
        QVERIFY(root_->click("deleteAccountConfirm"));
    }

    std::shared_ptr<FakeAuthRepository> account_ = std::make_shared<FakeAuthRepository>();
    // Empty until initTestCase() has built the harness whose store it needs.
    std::shared_ptr<AccountBackend> backend_;
    std::shared_ptr<FakeVpnPlatform> host_ = std::make_shared<FakeVpnPlatform>();
    TestHttpServer consents_;
    // Holds the store that backend_ works on. It is declared last, so it would also be destroyed
    // before the fakes and the server that it and its pages use.
    std::unique_ptr<RootViewHarness> root_;
};

QTEST_MAIN(SettingsScreenTest)
#include "SettingsScreenTest.moc"
