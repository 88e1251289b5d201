// The devices and active-sessions screens over a stand-in repository and the real SettingsCubit: what
// the lists say about themselves, which rows may be removed or ended, when "Sign Out All" is offered,
// how a session's start is written, and the red bar for a failure.
#include "Await.h"
#include "FakeAuthRepository.h"
#include "FakeSettingsRepository.h"
#include "RecordingNavigator.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/presentation/DevicesViewModel.h"
#include "features/settings/presentation/SessionsViewModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The last field marks this machine, and it is true for index 0 alone. devices(3) gives d-0, d-1
// and d-2, of which d-0 may not be removed.
QList<Device> devices(int count) {
    QList<Device> list;
    for (int index = 0; index < count; ++index)
        list << Device{QString("d-%1").arg(index), QString("Device %1").arg(index), "linux", index == 0};
    return list;
}

// Built the same way: s-0 is the current session and the others can be ended. They share one fixed
// start time, since the tests that use this list do not look at it.
QList<UserSession> sessionList(int count) {
    QList<UserSession> list;
    for (int index = 0; index < count; ++index)
        list << UserSession{QString("s-%1").arg(index), QString("Session %1").arg(index),
                            QDateTime(QDate(2025, 3, 5), QTime(14, 3), Qt::UTC), index == 0};
    return list;
}

// Keeps the order of the tiles, so comparing the result checks the order as well as which rows are
// left. A tile without an id would show up as an empty string.
QStringList ids(const QVariantList& tiles) {
    QStringList list;
    for (const QVariant& tile : tiles)
        list << tile.toMap().value("id").toString();
    return list;
}

} // namespace

class AccountListsViewModelTest : public QObject {
    Q_OBJECT
private slots:
    // Far from UTC, so that a time converted to local time would show another hour.
    void initTestCase() {
        // The variable must be set before tzset(), which reads it. Tokyo is nine hours ahead, so
        // 14:03 UTC would turn into 23:03 if it were converted.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Runs before each test and each data row. The new repository starts without lists, failures
    // or recorded calls. No cubit is made here: each opened screen gets its own.
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath("preferences.json"));
        store_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        repository_ = std::make_shared<FakeSettingsRepository>();
        navigation_ = RecordingNavigator();
        MessageBar::instance().hide();
    }

    void deviceCountLine_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        // One takes the singular; the rows for two and three take the plural.
        QTest::newRow("one") << 1 << "1 device registered";
        QTest::newRow("two") << 2 << "2 devices registered";
        QTest::newRow("three") << 3 << "3 devices registered";
    }
    void deviceCountLine() {
        QFETCH(int, count);
        QFETCH(QString, line);
        // Filled before the screen is opened, because opening loads the list. A later change would
        // not be seen without another load.
        repository_->devices = devices(count);
        const auto screen = openDevices();
        // Can be checked at once: openDevices() returns after the load has ended.
        QVERIFY(!screen->loading());
        QVERIFY(!screen->empty());
        QCOMPARE(screen->countLine(), line);
        QCOMPARE(screen->devices().size(), count);
    }

    void sessionCountLine_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << "1 active session";
        QTest::newRow("two") << 2 << "2 active sessions";
        QTest::newRow("five") << 5 << "5 active sessions";
    }
    void sessionCountLine() {
        QFETCH(int, count);
        QFETCH(QString, line);
        repository_->sessions = sessionList(count);
        const auto screen = openSessions();
        QCOMPARE(screen->countLine(), line);
        QCOMPARE(screen->sessions().size(), count);
    }

    // No count line then: the screens say there is nothing.
    void emptyListsAreEmptyNotLoading() {
        // The repository from init() has no devices and no sessions, so both loads succeed with
        // nothing in them. Loading has to be over as well, or the screen would keep its spinner.
        const auto deviceScreen = openDevices();
        QVERIFY(deviceScreen->empty());
        QVERIFY(!deviceScreen->loading());
        const auto sessionScreen = openSessions();
        QVERIFY(sessionScreen->empty());
        QVERIFY(!sessionScreen->loading());
    }

    void platformIcons_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("shown");
        // A Mac shares the phone icon with iOS; it does not get the computer icon.
        QTest::newRow("macos") << "macos"
                               << "phone"
                               << "MACOS";
        QTest::newRow("ios") << "ios"
                             << "phone"
                             << "IOS";
        // Letter case plays no part in choosing the icon: "iOS" gives the same as "ios", and
        // "Windows" is recognised with its capital.
        QTest::newRow("iOS mixed case") << "iOS"
                                        << "phone"
                                        << "IOS";
        QTest::newRow("android") << "android"
                                 << "android"
                                 << "ANDROID";
        QTest::newRow("windows") << "Windows"
                                 << "computer"
                                 << "WINDOWS";
        QTest::newRow("linux") << "linux"
                               << "computer"
                               << "LINUX";
        QTest::newRow("unknown") << "unknown"
                                 << "devices"
                                 << "UNKNOWN";
        // A platform without an icon of its own gets the general one, but its name is still shown
        // in capitals and not replaced by "UNKNOWN".
        QTest::newRow("anything else") << "tvos"
                                       << "devices"
                                       << "TVOS";
    }
    void platformIcons() {
        QFETCH(QString, platform);
        QFETCH(QString, icon);
        QFETCH(QString, shown);
        repository_->devices = {Device{"d-1", "Laptop", platform, false}};
        const auto screen = openDevices();
        // value(0) gives an empty variant when the list is empty, so a missing tile fails the
        // comparisons below and does not crash the test.
        const QVariantMap tile = screen->devices().value(0).toMap();
        QCOMPARE(tile.value("icon").toString(), icon);
        QCOMPARE(tile.value("platform").toString(), shown);
    }

    void theRemoveQuestionNamesTheDevice() {
        repository_->devices = {Device{"d-1", "Ana's \"work\" laptop", "linux", false}};
        const auto screen = openDevices();
        // The name goes into the question as it is: its own quotation marks are neither escaped
        // nor removed.
        QCOMPARE(screen->devices().value(0).toMap().value("removeQuestion").toString(),
                 QString("Remove \"Ana's \"work\" laptop\"? It will be signed out of Kestrow VPN."));
    }

    // This machine stays: asking to remove it sends nothing.
    void onlyOtherDevicesAreRemoved() {
        repository_->devices = devices(3);
        const auto screen = openDevices();
        // d-0 is marked as this machine, so the view model must stop here, before the repository
        // is asked.
        screen->remove("d-0");
        QVERIFY(!repository_->calls.contains("revokeDevice d-0"));
        screen->remove("d-2");
        // The removal runs on after remove() has returned, so the list is watched until d-2 is
        // gone.
        QTRY_COMPARE(ids(screen->devices()), QStringList({"d-0", "d-1"}));
        QVERIFY(repository_->calls.contains("revokeDevice d-2"));
        QCOMPARE(screen->countLine(), QString("2 devices registered"));
        // The single load is the one made on opening: after a removal the row is taken out of the
        // list already held, and the devices are not fetched again.
        QCOMPARE(repository_->calls.count("getDevices"), 1);
    }

    void onlyOtherSessionsAreEnded() {
        repository_->sessions = sessionList(3);
        const auto screen = openSessions();
        screen->signOut("s-0");
        QVERIFY(!repository_->calls.contains("revokeSession s-0"));
        screen->signOut("s-1");
        // s-1 is taken from the middle, and the sessions around it keep their order.
        QTRY_COMPARE(ids(screen->sessions()), QStringList({"s-0", "s-2"}));
    }

    void signOutAllIsOfferedFromTwoSessions_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("offered");
        QTest::newRow("none") << 0 << false;
        // With one session there is no other to end, so the offer starts at two.
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("four") << 4 << true;
    }
    void signOutAllIsOfferedFromTwoSessions() {
        QFETCH(int, count);
        QFETCH(bool, offered);
        repository_->sessions = sessionList(count);
        const auto screen = openSessions();
        QCOMPARE(screen->canSignOutAll(), offered);
    }

    // Only the current session remains, and with it the button goes.
    void signingOutAllKeepsTheCurrentSession() {
        QList<UserSession> listed = sessionList(3);
        // The order is now s-1, s-0, s-2. Keeping whichever session comes first would leave s-1,
        // so the test proves that the current one is found by its mark.
        std::swap(listed[0], listed[1]);
        repository_->sessions = listed;
        const auto screen = openSessions();
        // Attached after the list has loaded, so the signals counted come from signing out and not
        // from opening.
        QSignalSpy changed(screen.get(), &SessionsViewModel::changed);
        screen->signOutAll();
        QTRY_COMPARE(ids(screen->sessions()), QStringList({"s-0"}));
        QVERIFY(!screen->canSignOutAll());
        // At least one signal is needed for the screen to redraw; how many are sent is left open.
        QVERIFY(!changed.isEmpty());
    }

    void sessionStart_data() {
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC, hour as sent")
            << QDateTime(QDate(2025, 3, 5), QTime(14, 3), Qt::UTC) << QString("Mar 5, 2025 · 14:03");
        // At five hours behind UTC this is 04:59 on January 1 in UTC and 13:59 in Tokyo, so any
        // conversion would change the day and the year too.
        QTest::newRow("an offset, not converted")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59), Qt::OffsetFromUTC, -5 * 3600)
            << QString("Dec 31, 2025 · 23:59");
        // The hour and minute are padded to two digits, 07:05, while the day of the month stays a
        // plain 9.
        QTest::newRow("local, morning")
            << QDateTime(QDate(2024, 1, 9), QTime(7, 5)) << QString("Jan 9, 2024 · 07:05");
        QTest::newRow("midnight") << QDateTime(QDate(2026, 9, 20), QTime(0, 0), Qt::UTC)
                                  << QString("Sep 20, 2026 · 00:00");
    }
    void sessionStart() {
        QFETCH(QDateTime, createdAt);
        QFETCH(QString, shown);
        // Month names stay English in any language of the system.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        repository_->sessions = {UserSession{"s-1", "Laptop", createdAt, true}};
        const auto screen = openSessions();
        // Put back before the comparison, because a failed QCOMPARE leaves the function at once
        // and German would then stay the default for the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(screen->sessions().value(0).toMap().value("started").toString(), shown);
    }

    // Each new failure shows in red; the list stays as it was.
    void failuresShowInTheRedBar() {
        repository_->devices = devices(2);
        const auto screen = openDevices();
        // Set after the list has loaded, so it is the removal that fails and there are rows which
        // must survive it.
        repository_->revokeFailure = Failure(NetworkFailure());
        screen->remove("d-1");
        QTRY_VERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), NetworkFailure().message());
        QCOMPARE(ids(screen->devices()), QStringList({"d-0", "d-1"}));

        // Hidden again before the second case, or the bar left by the failed removal would satisfy
        // the next check.
        MessageBar::instance().hide();
        repository_->listFailure = Failure(ServerFailure("Sessions are resting"));
        const auto sessionScreen = openSessions();
        // Needs no retry: openSessions() waits for the load, and the view model was already
        // listening when it failed.
        QVERIFY(MessageBar::instance().isShown());
        QCOMPARE(MessageBar::instance().text(), QString("Sessions are resting"));
        QVERIFY(sessionScreen->empty());
    }

    // The same failure twice leaves the cubit's state as it was; the user still sees it both times.
    void aRepeatedFailureShowsAgain_data() {
        QTest::addColumn<bool>("sessions");
        QTest::newRow("removing a device") << false;
        QTest::newRow("ending a session") << true;
    }
    // Both screens are opened for either row, each over a cubit of its own, and the flag chooses
    // which one acts. The failure is set after both lists have loaded.
    void aRepeatedFailureShowsAgain() {
        QFETCH(bool, sessions);
        repository_->devices = devices(2);
        repository_->sessions = sessionList(2);
        const auto deviceScreen = openDevices();
        const auto sessionScreen = openSessions();
        repository_->revokeFailure = Failure(NetworkFailure());
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Without hiding the bar between attempts, the second check would pass on the message
            // of the first.
            MessageBar::instance().hide();
            if (sessions)
                sessionScreen->signOut("s-1");
            else
                deviceScreen->remove("d-1");
            // The message names the attempt, so a failure of the second alone, the case this test
            // is for, can be told from a failure of the first.
            QTRY_VERIFY2(MessageBar::instance().isShown(),
                         qPrintable(QString("attempt %1").arg(attempt + 1)));
            QVERIFY(MessageBar::instance().isError());
        }
    }

    // A page that has left the stack acts no more.
    void aClosedScreenShowsNothing() {
        repository_->devices = devices(2);
        const auto screen = openDevices();
        screen->close();
        repository_->revokeFailure = Failure(NetworkFailure());
        // d-1 is not this machine and could be removed on an open screen, so it is the earlier
        // close() that stops the request.
        screen->remove("d-1");
        QVERIFY(!repository_->calls.contains("revokeDevice d-1"));
        // Goes past the closed screen to the cubit it was opened over, so the failure does occur
        // in the state the screen used to follow.
        launch(cubit_->revokeDevice("d-1"));
        QTRY_VERIFY(repository_->calls.contains("revokeDevice d-1"));
        QVERIFY(!MessageBar::instance().isShown());
    }

    void backFallsBackToTheSettings() {
        const auto screen = openDevices();
        screen->back();
        QCOMPARE(navigation_.visited(), QStringList({"back /settings"}));
    }

private:
    // Replaces cubit_ each time, so after two screens are opened it is the cubit of the second.
    // The first screen goes on with the one it was given.
    std::shared_ptr<SettingsCubit> newCubit() {
        cubit_ = std::make_shared<SettingsCubit>(repository_, std::make_shared<FakeAuthRepository>(),
                                                 std::make_shared<ThemeCubit>(*store_));
        return cubit_;
    }
    std::unique_ptr<DevicesViewModel> openDevices() {
        // The view model is built before the load starts, so it follows the cubit from its first
        // change on and can report a load that fails. Loading first would let that failure pass
        // unseen.
        auto screen = std::make_unique<DevicesViewModel>(newCubit(), navigation_.navigator());
        await(cubit_->loadDevices());
        return screen;
    }
    std::unique_ptr<SessionsViewModel> openSessions() {
        // The same order as for the devices: failuresShowInTheRedBar depends on the screen being
        // there before its sessions are loaded.
        auto screen = std::make_unique<SessionsViewModel>(newCubit(), navigation_.navigator());
        await(cubit_->loadSessions());
        return screen;
    }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> store_;
    std::shared_ptr<FakeSettingsRepository> repository_;
    // Kept so that a test can act on the cubit directly, as aClosedScreenShowsNothing does, and so
    // that the open functions can wait for its loads.
    std::shared_ptr<SettingsCubit> cubit_;
    RecordingNavigator navigation_;
};

QTEST_MAIN(AccountListsViewModelTest)
#include "AccountListsViewModelTest.moc"
