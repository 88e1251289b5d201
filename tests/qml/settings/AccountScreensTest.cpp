// The devices, sessions, change-password, profile, export and split-tunnelling screens in the root view,
// offscreen, behind the settings feature's own route table, over stand-in repositories and host and the
// real SettingsCubit, session and preference store, driven with real clicks and key presses. Any QML warning
// fails the test. Screenshots of each screen in the dark and light themes and in Arabic (mirrored) go to
// test-artifacts/settings/. moc trips over the standard <concepts> header these stand-ins lead it to, and
// needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#include "FakeSettingsRepository.h"
#include "FakeVpnPlatform.h"
#endif
#include "RootViewHarness.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/LocaleCubit.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/SettingsFeature.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/domain/SettingsKeys.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Serves both "/" and "/settings" in routes(), so a test that ends on /settings checks where the
// router stands and the message shown, not the content of that page.
const QUrl kStandIn("qrc:/settings-test/StandInPage.qml");

// The year and UTC are fixed, so the fixtures name the same instants on every machine: at(3, 5,
// 14, 3) is 5 March 2025, 14:03 UTC.
QDateTime at(int month, int day, int hour, int minute) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::UTC);
}

// Several tests lean on the count of five, on d-this being the only entry with the true flag, and
// on d-tv coming last: they wait for its row before they look at the others. The quoted text of
// the removal dialog depends on the phone's name, apostrophe included.
QList<Device> someDevices() {
    return {Device{"d-this", "ana-thinkpad", "linux", true}, Device{"d-phone", "Ana's iPhone", "ios", false},
            Device{"d-tablet", "Pixel Tablet", "android", false},
            Device{"d-old", "Office PC", "windows", false},
            Device{"d-tv", "Unknown Device", "unknown", false}};
}

// Three entries, so that ending s-phone leaves two and ending the others leaves s-this alone. A
// change here has to be carried into the counts in endingSessions().
QList<UserSession> someSessions() {
    return {UserSession{"s-this", "KestrowVPN App", at(3, 5, 14, 3), true},
            UserSession{"s-chrome", "Chrome browser", at(2, 28, 9, 41), false},
            UserSession{"s-phone", "iPhone", at(1, 2, 22, 15), false}};
}

// Compared character for character with the text on the screen and on the clipboard, so its line
// breaks and indentation count as well.
const char* kExport = "{\n  \"exportedAt\": \"2025-03-05T14:03:00Z\",\n  \"user\": {\n"
                      "    \"email\": \"ana@example.com\",\n    \"firstName\": \"Ana\"\n  },\n"
                      "  \"connections\": [\n    {\n      \"protocol\": \"Solvane\",\n"
                      "      \"country\": \"DE\"\n    }\n  ]\n}";

// Encodes a plain square in memory. The format is named because a buffer has no file extension for
// QImage to infer it from, and the bytes are written straight into the array that is returned.
QByteArray pngIcon(QColor colour) {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Listed in another order than the screen is expected to show, so order() can tell sorting from
// passing the host's list through. Two entries have no icon, which takes the rows through that
// case too, and all four names contain an "i", which one of the searches counts on.
QList<VpnInstalledApp> someApps() {
    return {VpnInstalledApp{"vlc", "VLC media player", pngIcon(QColor("#F97316"))},
            VpnInstalledApp{"gimp-2.10", "GNU Image Manipulation Program", std::nullopt},
            VpnInstalledApp{"firefox", "Firefox", pngIcon(QColor("#2563EB"))},
            VpnInstalledApp{"thunderbird", "Thunderbird Mail", std::nullopt}};
}

// Reads the preference store itself, not the screen. The optional keeps a key without a value
// apart from a stored empty list, and clearing all exclusions is expected to leave the empty list.
std::optional<QStringList> storedExclusions() {
    return PreferenceStore::instance().getStringList(SettingsKeys::kSplitTunnelApps);
}

} // namespace

class AccountScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        account_ = std::make_shared<FakeAuthRepository>();
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [] { return routes(); },
            .account = account_,
            .languages = {"en"},
            .signedInEmail = "ana@example.com",
            .registerMore =
                [this](ServiceRegistry& registry) {
                    registry.registerFactory<SettingsRepository>([this] { return settings_; });
                    registry.registerFactory<VpnPlatformInterface>([this] { return host_; });
                    // Builds a new cubit whenever it runs, over the repository of the current
                    // test. The registry is captured by reference and so has to outlive the
                    // factories it holds.
                    registry.registerFactory<SettingsCubit>([&registry] {
                        return std::make_shared<SettingsCubit>(registry.get<SettingsRepository>(),
                                                               registry.get<AuthRepository>(),
                                                               registry.get<ThemeCubit>());
                    });
                },
        });
    }

    void cleanupTestCase() { root_.reset(); }

    void init() {
        RootViewHarness::failOnWarnings();
        settings_ = std::make_shared<FakeSettingsRepository>();
        settings_->devices = someDevices();
        settings_->sessions = someSessions();
        settings_->exportText = kExport;
        // The profile test reads these names back from the form, and open() waits for this user to
        // reach the session when it is asked for one.
        account_->restoredUser = User({.id = "u-1",
                                       .email = "ana@example.com",
                                       .username = "ana.b",
                                       .firstName = "Ana",
                                       .lastName = "Berg",
                                       .emailVerified = true,
                                       .createdAt = QDateTime::currentDateTimeUtc()});
        account_->profileAnswer = true;
        host_ = std::make_shared<FakeVpnPlatform>();
        host_->installed = someApps();
        // The store outlives a single test. Exclusions left by an earlier one would put their rows
        // first and change both order() and the summary.
        QVERIFY(PreferenceStore::instance().remove(SettingsKeys::kSplitTunnelApps));
        // The message bar is a single instance for the whole process, so a message from the last
        // test could otherwise satisfy a check in this one.
        MessageBar::instance().hide();
        QVERIFY(root_->openView());
    }

    // The order matters: the view goes first because a page may still hold the bare pointer to
    // session_ that open() gave it. The warnings are taken last, so those raised while the view
    // closes count too.
    void cleanup() {
        root_->closeView();
        session_.reset();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void removingADeviceAsksFirst() {
        open("/settings/devices");
        QTRY_COMPARE(root_->item("devicesList")->property("count").toInt(), 5);
        QCOMPARE(root_->item("devicesCount")->property("text").toString(), QString("5 devices registered"));
        // The device in use offers no removal.
        QVERIFY(!root_->shown("deviceRemove_d-this"));

        QVERIFY(root_->click("deviceRemove_d-phone"));
        QTRY_VERIFY(root_->shown("deviceRemoveConfirm"));
        QVERIFY(root_->click("deviceRemoveConfirmCancel"));
        QTRY_VERIFY(!root_->shown("deviceRemoveConfirm"));
        // Checked after the dialog has gone, so cancelling is known to have sent nothing. The same
        // button is then pressed again and confirmed, which takes the list from five to four.
        QVERIFY(!settings_->calls.contains("revokeDevice d-phone"));

        QVERIFY(root_->click("deviceRemove_d-phone"));
        QTRY_VERIFY(root_->shown("deviceRemoveConfirm"));
        QCOMPARE(root_->find("deviceRemoveDialog")->property("text").toString(),
                 QString("Remove \"Ana's iPhone\"? It will be signed out of Kestrow VPN."));
        QVERIFY(root_->click("deviceRemoveConfirm"));
        QTRY_COMPARE(root_->item("devicesList")->property("count").toInt(), 4);
        QVERIFY(settings_->calls.contains("revokeDevice d-phone"));
        QCOMPARE(root_->item("devicesCount")->property("text").toString(), QString("4 devices registered"));
    }

    // A name is cut short only when the row has no room for it.
    void namesAreShownWhole() {
        open("/settings/devices");
        // Waits for the last device, so that the rows before it can be looked up by name.
        QTRY_VERIFY(root_->shown("device_d-tv"));
        for (const Device& device : someDevices()) {
            QQuickItem* name = root_->item("device_" + device.id + "Name");
            QVERIFY(name);
            QCOMPARE(name->property("text").toString(), device.name);
            // A QML Text keeps its full string in "text" even when it draws it elided, so the
            // comparison above cannot notice a shortened name; "truncated" does.
            QVERIFY2(!name->property("truncated").toBool(), qPrintable(device.name));
        }
        open("/settings/sessions");
        QTRY_VERIFY(root_->shown("session_s-phone"));
        for (const UserSession& session : someSessions())
            QVERIFY2(!root_->item("session_" + session.id + "Name")->property("truncated").toBool(),
                     qPrintable(session.deviceName));
    }

    void noDevicesSaySo() {
        // Emptied before open(), since the list is fetched for the page that open() pushes.
        settings_->devices.clear();
        open("/settings/devices");
        QTRY_VERIFY(root_->shown("devicesEmpty"));
        QVERIFY(!root_->shown("devicesList"));
        QVERIFY(!root_->shown("devicesCount"));
    }

    void aFailedFetchShowsInRed() {
        settings_->listFailure = Failure(NetworkFailure());
        open("/settings/sessions");
        QTRY_VERIFY(root_->shown("messageBar"));
        QVERIFY(MessageBar::instance().isError());
        QVERIFY(root_->shown("sessionsEmpty"));
    }

    void endingSessions() {
        open("/settings/sessions");
        QTRY_COMPARE(root_->item("sessionsList")->property("count").toInt(), 3);
        QVERIFY(!root_->shown("sessionRevoke_s-this"));
        // A single session ends on the click itself, without a question; only ending all the
        // others asks first. The count goes from 3 to 2 here and to 1 below.
        QVERIFY(root_->click("sessionRevoke_s-phone"));
        QTRY_COMPARE(root_->item("sessionsList")->property("count").toInt(), 2);
        QVERIFY(settings_->calls.contains("revokeSession s-phone"));

        QVERIFY(root_->click("sessionsEndOthers"));
        QTRY_VERIFY(root_->shown("sessionsEndOthersConfirm"));
        QVERIFY(root_->click("sessionsEndOthersConfirm"));
        QTRY_COMPARE(root_->item("sessionsList")->property("count").toInt(), 1);
        QVERIFY(root_->shown("session_s-this"));
        // With only the current session left there is nothing more to end, so the button goes, and
        // the count line below switches to the singular.
        QTRY_VERIFY(!root_->shown("sessionsEndOthers"));
        QCOMPARE(root_->item("sessionsCount")->property("text").toString(), QString("1 active session"));
    }

    void changingThePassword() {
        open("/change-password");
        QVERIFY(root_->type("changePasswordCurrent", "Old-pass1"));
        QVERIFY(root_->type("changePasswordNew", "Abcdef12"));
        QVERIFY(root_->click("changePasswordSubmit"));
        // The confirmation is missing: nothing is sent.
        QVERIFY(settings_->calls.isEmpty());
        QCOMPARE(root_->router().location(), QString("/change-password"));

        QVERIFY(root_->type("changePasswordConfirm", "Abcdef12"));
        // Typing left the focus in the confirmation field, so Return has to submit the form from
        // there, without the button.
        QTest::keyClick(&root_->view(), Qt::Key_Return);
        QTRY_VERIFY(root_->settledOn("/settings"));
        // Compares the whole list of calls, so the earlier attempt, a second submit or any other
        // recorded request would fail it.
        QCOMPARE(settings_->calls, QStringList({"changePassword Old-pass1 Abcdef12"}));
        QVERIFY(root_->shown("messageBar"));
        QCOMPARE(MessageBar::instance().text(), QString("Password changed successfully"));
    }

    void editingTheProfileFromTheDrawersSession() {
        open("/settings/profile", true);
        QTRY_COMPARE(root_->item("profileFirstName")->property("text").toString(), QString("Ana"));
        QCOMPARE(root_->item("profileLastName")->property("text").toString(), QString("Berg"));
        QCOMPARE(root_->item("profileUsername")->property("text").toString(), QString("ana.b"));
        QCOMPARE(root_->item("profileEmail")->property("text").toString(), QString("ana@example.com"));

        // The text is added to what the field already holds: "Berg" becomes "Berg-Lund " with a
        // space at the end, and the call expected below has "Berg-Lund", so the space must be
        // dropped before sending. The untouched fields are sent along unchanged.
        QVERIFY(root_->type("profileLastName", "-Lund "));
        QVERIFY(root_->click("profileSave"));
        QTRY_VERIFY(root_->settledOn("/settings"));
        QVERIFY(account_->calls.contains("updateProfile Ana|Berg-Lund|ana.b"));
        // The session passed to the page has to take on the new name too, not just the repository.
        // It may do so after the page has closed, hence the wait.
        QTRY_COMPARE(session_->user()->lastName, std::optional<QString>("Berg-Lund"));
        QCOMPARE(MessageBar::instance().text(), QString("Profile updated"));
    }

    void theExportIsCopiedFromTheTitleBar() {
        open("/settings/export");
        QTRY_VERIFY(root_->shown("exportCopy"));
        QCOMPARE(root_->item("exportText")->property("text").toString(), QString(kExport));
        QVERIFY(root_->click("exportCopy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(kExport));
        QCOMPARE(MessageBar::instance().text(), QString("Export copied to clipboard"));
    }

    void aFailedExportIsRetried() {
        settings_->exportFailure = Failure(NetworkFailure());
        open("/settings/export");
        QTRY_VERIFY(root_->shown("exportRetry"));
        QVERIFY(!root_->shown("exportCopy"));
        QCOMPARE(root_->item("exportFailed")->property("text").toString(),
                 QString("Could not generate your export. Please try again."));
        // Lifted before the click, so the same page recovers with its second request instead of
        // being opened anew.
        settings_->exportFailure.reset();
        QVERIFY(root_->click("exportRetry"));
        QTRY_VERIFY(root_->shown("exportCopy"));
        QVERIFY(!root_->shown("exportRetry"));
    }

    // Chosen applications come first and are stored in the order they were chosen, with a name that is no
    // longer installed kept; each change reaches the host at once.
    void splitTunnellingStoresEachChoiceAndTellsTheHost() {
        // Stored before the page opens, so it is loaded as an earlier choice. No installed
        // application has this name: it gets no row in order(), yet the summary counts it.
        QVERIFY(PreferenceStore::instance().setStringList(SettingsKeys::kSplitTunnelApps, {"removed-app"}));
        open("/settings/split-tunnel");
        QTRY_VERIFY(root_->shown("splitApp_thunderbird"));
        QCOMPARE(summary(),
                 QString("1 app(s) bypass the VPN and use your real IP. Reconnect for changes to take "
                         "effect."));
        // No row is chosen yet, so the order is purely alphabetical.
        QCOMPARE(order(), (QStringList{"firefox", "gimp-2.10", "thunderbird", "vlc"}));

        QVERIFY(root_->click("splitApp_vlc"));
        QTRY_VERIFY(root_->item("splitApp_vlc")->property("checked").toBool());
        QVERIFY(root_->click("splitApp_firefox"));
        QTRY_VERIFY(root_->item("splitApp_firefox")->property("checked").toBool());
        // The store keeps the order of the clicks, vlc before firefox, whereas the list further
        // down shows the chosen rows alphabetically, firefox before vlc. The two orders are
        // separate and must not be derived from each other.
        QCOMPARE(storedExclusions(), std::optional(QStringList{"removed-app", "vlc", "firefox"}));
        // The first recorded call was made before any choice and is skipped. Each later one
        // carries the complete list, not just the application that changed.
        QTRY_COMPARE(host_->calls.mid(1), (QStringList{"setSplitTunneling removed-app,vlc",
                                                       "setSplitTunneling removed-app,vlc,firefox"}));
        QCOMPARE(order(), (QStringList{"firefox", "vlc", "gimp-2.10", "thunderbird"}));
        QVERIFY(summary().startsWith("3 app(s)"));

        // Taking out the middle entry must leave its neighbours in place, including the one that
        // is not installed.
        QVERIFY(root_->click("splitApp_vlc"));
        QTRY_VERIFY(!root_->item("splitApp_vlc")->property("checked").toBool());
        QCOMPARE(storedExclusions(), std::optional(QStringList{"removed-app", "firefox"}));

        QVERIFY(root_->click("splitTunnelClearAll"));
        QTRY_COMPARE(storedExclusions(), std::optional(QStringList{}));
        // The host is told of the empty list as well; the recorded call ends in a space because no
        // names follow it.
        QTRY_COMPARE(host_->calls.last(), QString("setSplitTunneling "));
        QCOMPARE(MessageBar::instance().text(), QString("All exclusions cleared — every app uses the VPN"));
        QCOMPARE(summary(), QString("No apps excluded — all traffic goes through the VPN."));
        QVERIFY(!root_->shown("splitTunnelClearAll"));
    }

    // Either the name shown or the executable's, whatever the case of the search.
    void searchingFindsNamesAndExecutables_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name in capitals") << "FIRE" << QStringList{"firefox"};
        // Found only through the executable: the name shown, "GNU Image Manipulation Program",
        // does not contain "gimp".
        QTest::newRow("part of an executable") << "gimp-2" << QStringList{"gimp-2.10"};
        QTest::newRow("in several names") << "i" << QStringList{"firefox", "gimp-2.10", "thunderbird", "vlc"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchingFindsNamesAndExecutables() {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        open("/settings/split-tunnel");
        QTRY_VERIFY(root_->shown("splitApp_thunderbird"));
        QVERIFY(root_->type("splitTunnelSearch", search));
        QTRY_COMPARE(order(), found);
        // A search without a match leaves the list empty but must not claim that the machine has
        // no applications, so this holds for "zzz" too.
        QVERIFY(!root_->shown("splitTunnelEmpty"));
        QVERIFY(root_->click("splitTunnelSearchClear"));
        QTRY_COMPARE(order().size(), 4);
    }

    // No list from the host, for whatever reason, is an empty machine, not a blank page.
    void withoutApplicationsTheScreenSaysSo_data() {
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("none installed") << false;
        QTest::newRow("no host") << true;
    }
    void withoutApplicationsTheScreenSaysSo() {
        QFETCH(bool, unavailable);
        // Cleared in both cases; the second also makes the host unavailable, and the screen must
        // look the same.
        host_->installed.clear();
        host_->unavailable = unavailable;
        open("/settings/split-tunnel");
        QTRY_VERIFY(root_->shown("splitTunnelEmpty"));
        QVERIFY(!root_->shown("splitTunnelSearch"));
        // A page that kept waiting for a host that never answers with a list would be caught here.
        QVERIFY(!root_->shown("splitTunnelLoading"));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("look");
        for (const QString& look : RootViewHarness::screenLooks())
            QTest::newRow(qPrintable(look)) << look;
    }
    void screenshots() {
        QFETCH(QString, look);
        // Applied before the first page opens, so each picture of this row is taken in the same
        // look.
        RootViewHarness::applyLook(look);
        const QString tag = QTest::currentDataTag();

        open("/settings/devices");
        QTRY_VERIFY(root_->shown("device_d-tv"));
        QVERIFY(root_->save("settings/devices-" + tag));
        QVERIFY(root_->click("deviceRemove_d-old"));
        QTRY_VERIFY(root_->shown("deviceRemoveConfirm"));
        // The dialog can be found while it is still fading in. Waiting for full opacity keeps a
        // half-transparent dialog out of the picture; the sessions dialog below is treated the
        // same way.
        QTRY_COMPARE(root_->find("deviceRemoveDialog")->property("opacity").toReal(), 1.0);
        QVERIFY(root_->save("settings/devices-remove-" + tag));
        // Cancelled, so the device stays and the dialog is not left over the next screen.
        QVERIFY(root_->click("deviceRemoveConfirmCancel"));

        open("/settings/sessions");
        QTRY_VERIFY(root_->shown("session_s-phone"));
        QVERIFY(root_->save("settings/sessions-" + tag));
        QVERIFY(root_->click("sessionsEndOthers"));
        QTRY_VERIFY(root_->shown("sessionsEndOthersConfirm"));
        QTRY_COMPARE(root_->find("sessionsEndOthersDialog")->property("opacity").toReal(), 1.0);
        QVERIFY(root_->save("settings/sessions-sign-out-all-" + tag));
        QVERIFY(root_->click("sessionsEndOthersConfirmCancel"));

        open("/change-password");
        QVERIFY(root_->type("changePasswordCurrent", "Old-pass1"));
        // The new password repeats the current one and the confirmation stays empty, so the
        // picture shows the form after a submit it does not accept.
        QVERIFY(root_->type("changePasswordNew", "Old-pass1"));
        QVERIFY(root_->click("changePasswordSubmit"));
        QTRY_VERIFY(root_->shown("changePasswordConfirm"));
        QVERIFY(root_->save("settings/change-password-" + tag));

        open("/settings/profile", true);
        QTRY_COMPARE(root_->item("profileFirstName")->property("text").toString(), QString("Ana"));
        QVERIFY(root_->save("settings/profile-" + tag));

        open("/settings/export");
        QTRY_VERIFY(root_->shown("exportCopy"));
        QVERIFY(root_->save("settings/export-" + tag));
        // Set only after the successful export has been saved; opening the page again then makes
        // the request that fails.
        settings_->exportFailure = Failure(NetworkFailure());
        open("/settings/export");
        QTRY_VERIFY(root_->shown("exportRetry"));
        QVERIFY(root_->save("settings/export-failed-" + tag));

        // Gives the picture one chosen application at the top of the list.
        QVERIFY(PreferenceStore::instance().setStringList(SettingsKeys::kSplitTunnelApps, {"firefox"}));
        open("/settings/split-tunnel");
        QTRY_VERIFY(root_->shown("splitApp_thunderbird"));
        QVERIFY(root_->save("settings/split-tunnel-" + tag));
        QVERIFY(root_->type("splitTunnelSearch", "GI"));
        // Waits for the filtered list, so the picture cannot show the rows from before the search.
        QTRY_COMPARE(order(), QStringList{"gimp-2.10"});
        QVERIFY(root_->save("settings/split-tunnel-search-" + tag));
        host_->installed.clear();
        open("/settings/split-tunnel");
        QTRY_VERIFY(root_->shown("splitTunnelEmpty"));
        QVERIFY(root_->save("settings/split-tunnel-empty-" + tag));
    }

private:
    QString summary() const { return root_->item("splitTunnelSummary")->property("text").toString(); }

    // The applications' executables in the order the list shows them.
    QStringList order() const {
        // Walks the item tree from the list downwards and keeps the visible rows, so it reports
        // what is on screen and not what a model holds. The list item itself must exist even when
        // it has no rows, as the walk starts from it.
        QList<QQuickItem*> rows;
        QList<QQuickItem*> walk{root_->item("splitTunnelList")};
        while (!walk.isEmpty()) {
            QQuickItem* item = walk.takeFirst();
            if (item->objectName().startsWith("splitApp_") && item->isVisible() &&
                item->parentItem()->isVisible())
                rows << item;
            walk << item->childItems();
        }
        // The order of child items need not follow their place on the screen, so the rows are
        // sorted by their vertical position in the scene.
        std::sort(rows.begin(), rows.end(), [](const QQuickItem* a, const QQuickItem* b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        QStringList names;
        // Strips the prefix of the object name: "splitApp_gimp-2.10" gives "gimp-2.10".
        for (QQuickItem* row : rows)
            names << row->objectName().mid(QStringLiteral("splitApp_").size());
        return names;
    }

    // The settings screen below is a stand-in; the screens under test come from the feature's table.
    static QList<RouteDefinition> routes() {
        QList<RouteDefinition> table{{"/", kStandIn, {}}, {"/settings", kStandIn, {}}};
        table.append(settingsRoutes(serviceRegistry()));
        return table;
    }

    // Pushed over the settings screen, as the application does; the profile editor with a session that
    // knows the user, as the drawer's does.
    void open(const QString& location, bool withSession = false) {
        // A check that fails in this helper marks the test as failed but returns only from the
        // helper; the calling test runs on to its own next check.
        QVERIFY(root_->show(QSize(1100, 760)));
        // Returns to the settings page first, so screenshots() can call this repeatedly and each
        // page is pushed over the same base.
        QVERIFY(root_->go("/settings"));
        QVariant extra;
        if (withSession) {
            // Kept in a member because the page receives only a bare pointer; the session has to
            // live until cleanup() has closed the view.
            session_ = serviceRegistry().get<Session>();
            // The check runs asynchronously, so the page is not pushed until the user is known;
            // the profile form would otherwise open on a session without one.
            launch(session_->checkAgain());
            QTRY_VERIFY(session_->user().has_value());
            extra = QVariant::fromValue<QObject*>(session_.get());
        }
        // Hidden just before the push, so a message seen afterwards comes from the page under
        // test.
        MessageBar::instance().hide();
        QVERIFY(root_->push(location, extra));
    }

    std::shared_ptr<FakeAuthRepository> account_;
    std::shared_ptr<FakeSettingsRepository> settings_;
    std::shared_ptr<FakeVpnPlatform> host_;
    // Set only when open() is asked for a session, and null in the other tests.
    std::shared_ptr<Session> session_;
    std::unique_ptr<RootViewHarness> root_;
};

// Unlike a test without a screen, this one needs a GUI application object, for its window, key
// presses and clipboard.
QTEST_MAIN(AccountScreensTest)
#include "AccountScreensTest.moc"
