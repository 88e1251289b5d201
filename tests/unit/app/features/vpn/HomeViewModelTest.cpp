// The home screen's view model driven as the screen drives it: connection states arrive, the user taps, time
// passes on manual timers and the network changes; what it asks the connection controller for is recorded.
#include "features/vpn/presentation/HomeViewModel.h"

#include "FakeAuthRepository.h"
#include "HomeStates.h"
#include "ManualTimers.h"
#include "RecordingNavigator.h"
#include "core/flags/FeatureFlags.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/infrastructure/ConnectivityWatch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::json;

// Lets QTest carry a list of network kinds in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(NetworkKind)

class HomeViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. QTest uses one object for all of them, so
    // whatever a test changes in the fields or in process-wide state is set afresh here. The
    // directory has to come before the preferences, whose file lies in it. The navigator is not
    // renewed, which only matters to shortcutsNavigate, the one test that reads it.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        AdBlockStats::reset(preferences_.get());
        // Both features start switched on; a test that needs them off applies its own flags before
        // it opens the model.
        FeatureFlags::apply(json{{"adBlocking", true}, {"smartAutoConnect", true}});
        timers_ = ManualTimers();
        requests_.clear();
        // The model's clock returns this value, so time stands still until a test moves it.
        now_ = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
        network_ = std::make_shared<ConnectivityWatch>();
    }

    // The ad-block figures and the flags belong to the process, not to this object, and would
    // otherwise outlive the test.
    void cleanup() {
        AdBlockStats::reset();
        FeatureFlags::apply(json::object());
    }

    // Preparing still takes a tap as a request to connect, whereas connecting, disconnecting and a
    // connection still coming up ignore it. An empty list means that nothing may be sent.
    void tapOnTheDial_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("idle") << "idle" << QStringList{"connect"};
        QTest::newRow("failed") << "failed" << QStringList{"connect"};
        QTest::newRow("preparing") << "preparing" << QStringList{"connect"};
        QTest::newRow("connected") << "connected" << QStringList{"disconnect"};
        QTest::newRow("connecting") << "connecting" << QStringList{};
        QTest::newRow("switching") << "connected-connecting" << QStringList{};
        QTest::newRow("disconnecting") << "disconnecting" << QStringList{};
    }
    void tapOnTheDial() {
        QFETCH(QString, state);
        QFETCH(QStringList, sent);
        const auto model = open();
        model->showConnection(homeState(state));
        model->tapDial();
        QCOMPARE(requests_, sent);
    }

    // Every property the screen shows reads the same for a failure as for idle.
    void failureLooksLikeIdle() {
        const auto idle = open();
        const auto failed = open();
        failed->showConnection(homeState("failed"));
        // Starts at the class's own first property, which skips those inherited from QObject, and
        // so takes in a property added later without a change here.
        for (int i = HomeViewModel::staticMetaObject.propertyOffset();
             i < HomeViewModel::staticMetaObject.propertyCount(); ++i) {
            const QMetaProperty property = HomeViewModel::staticMetaObject.property(i);
            // These two are left out of the comparison; open() gives each model an AuthBloc of its
            // own, for one.
            if (property.name() == QByteArray("session") || property.name() == QByteArray("stealth"))
                continue;
            QVERIFY2(property.read(idle.get()) == property.read(failed.get()), property.name());
        }
        // Two models that agree could still both be wrong, so a few values are also checked
        // against fixed ones.
        QCOMPARE(failed->statusLabel(), QString("EXPOSED"));
        QCOMPARE(failed->exposedNotice(), QString("Your real IP is visible"));
        QCOMPARE(failed->stateColor(), QColor::fromRgba(0xFFFF2D55));
    }

    // The dial cannot tell a failure from idle, so the reason goes to the message bar, once per failure.
    void aFailureSaysWhyInTheMessageBar() {
        // The bar is shared by the whole process; hiding it first makes sure that what is seen
        // later comes from this model.
        MessageBar::instance().hide();
        const auto model = open();
        model->showConnection(homeState("connecting"));
        QVERIFY(!MessageBar::instance().isShown());
        model->showConnection(homeState("failed"));
        QVERIFY(MessageBar::instance().isShown() && MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Connection timed out."));
        MessageBar::instance().hide();
        // A second failed state directly after the first is the same failure, so a bar that has
        // been hidden stays hidden.
        model->showConnection(homeState("failed"));
        QVERIFY(!MessageBar::instance().isShown());
        model->showConnection(homeState("idle"));
        QVERIFY(!MessageBar::instance().isShown());
        // The host's codes read as words.
        model->showConnection(ConnectionState::failed("tunnel_lost"));
        // The state before this one was idle, so this counts as a new failure and raises the bar
        // again.
        QCOMPARE(MessageBar::instance().text(), QString("The tunnel stopped. Tap to connect again."));
    }

    void timerCountsFromTheStartOfTheConnection() {
        const auto model = open();
        // The connection began at 10:00 the day before, and the hours run on past 24 instead of
        // starting over.
        model->showConnection(connectedSince(now_.addSecs(-26 * 3600)));
        QCOMPARE(model->timerText(), QString("26:00:00"));
        // The clock has to move before the timer fires, because the tick works the text out from
        // the clock.
        now_ = now_.addSecs(1);
        QVERIFY(timers_.fire(HomeViewModel::kTimerInterval));
        QCOMPARE(model->timerText(), QString("26:00:01"));

        model->showConnection(homeState("disconnecting"));
        QVERIFY(!timers_.running(HomeViewModel::kTimerInterval));
        // Entering the connected state again starts the timer afresh.
        model->showConnection(connectedSince(now_.addSecs(-5)));
        // The new connection started five seconds ago by the same clock; nothing of the 26 hours
        // may carry over.
        QCOMPARE(model->timerText(), QString("00:00:05"));
        QVERIFY(timers_.running(HomeViewModel::kTimerInterval));
    }

    // The connection from homeState has no start time. The timer runs all the same, but without a
    // start there is nothing to count from, so even 90 seconds later the text stays at zero.
    void adoptedConnectionWithoutStartTimeStaysAtZero() {
        const auto model = open();
        model->showConnection(homeState("connected"));
        QCOMPARE(model->timerText(), QString("00:00:00"));
        now_ = now_.addSecs(90);
        QVERIFY(timers_.fire(HomeViewModel::kTimerInterval));
        QCOMPARE(model->timerText(), QString("00:00:00"));
    }

    // A latency of 0 is a measured figure and reads "0 ms"; the dash is for states that have none
    // to show.
    void figuresOnlyWhileConnected_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("latency");
        QTest::addColumn<QString>("download");
        QTest::newRow("connected, latency 0") << "connected"
                                              << "0 ms"
                                              << "2.0MB";
        QTest::newRow("idle") << "idle"
                              << "—"
                              << "—";
        QTest::newRow("switching") << "connected-connecting"
                                   << "—"
                                   << "—";
    }
    void figuresOnlyWhileConnected() {
        QFETCH(QString, state);
        QFETCH(QString, latency);
        QFETCH(QString, download);
        const auto model = open();
        // The figures are passed in for every state, but only the connected ones use them.
        // 2,097,152 bytes are 2 × 1024 × 1024 and read as 2.0MB.
        model->showConnection(homeState(state, "vless_reality", ConnectionStats{.download = 2'097'152}));
        QCOMPARE(model->latency(), latency);
        QCOMPARE(model->download(), download);
    }

    // The badge has two names: "nembra" gets its own and other ids read as Solvane. While a nembra
    // connection is still coming up the badge is empty, and the panel is already shown but not yet
    // active.
    void protocolShownOnThePillAndThePanel_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("active");
        QTest::newRow("solvane") << "connected"
                                 << "vless_reality"
                                 << "Solvane Protocol" << false << false;
        QTest::newRow("nembra") << "connected"
                                << "nembra"
                                << "Nembra Protocol" << true << true;
        QTest::newRow("nembra engaging") << "connected-connecting"
                                         << "nembra"
                                         << "" << true << false;
        QTest::newRow("other id") << "connected"
                                  << "wireguard"
                                  << "Solvane Protocol" << false << false;
    }
    void protocolShownOnThePillAndThePanel() {
        QFETCH(QString, state);
        QFETCH(QString, protocol);
        QFETCH(QString, badge);
        QFETCH(bool, panel);
        QFETCH(bool, active);
        // Adopted at start-up: the page opens on the connection.
        const auto model = open(homeState(state, protocol));
        QCOMPARE(model->protocolBadge(), badge);
        QCOMPARE(model->stealth()->shown(), panel);
        QCOMPARE(model->stealth()->active(), active);
        // Only the Connecting and Disconnecting states hide the pill, not a connection still coming up.
        QVERIFY(model->pillShown());
    }

    void stealthPanelKeepsItsTextsWhileClosing() {
        const auto model = open(homeState("connected", "nembra"));
        QSignalSpy changed(model->stealth(), &StealthPanelModel::changed);
        model->showConnection(homeState("disconnecting"));
        // Closing is announced by one signal, not by one for each value that changes.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!model->stealth()->shown());
        // The tag keeps the words it had while connected, so the panel doesn't go blank as it
        // closes.
        QCOMPARE(model->stealth()->tag(), QString("STEALTH ACTIVE"));
    }

    // Only an idle page with the choice switched on connects by itself. A failure is not retried,
    // as the reason for it would be lost behind a new attempt.
    void autoConnectOnOpen_data() {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("sends");
        QTest::newRow("on, idle") << true << "idle" << true;
        QTest::newRow("off, idle") << false << "idle" << false;
        QTest::newRow("on, already connected") << true << "connected" << false;
        QTest::newRow("on, failed") << true << "failed" << false;
    }
    void autoConnectOnOpen() {
        QFETCH(bool, autoConnect);
        QFETCH(QString, state);
        QFETCH(bool, sends);
        QVERIFY(preferences_->setBool("auto_connect", autoConnect));
        const auto model = open(homeState(state));
        // Opening the page alone sends nothing; the request may come only once the wait of 1500 ms
        // is over.
        QVERIFY(requests_.isEmpty());
        // The timer has to be there in every row, including those that send nothing, so what
        // differs between them is the outcome and not the wait.
        QVERIFY(timers_.fire(1500ms));
        QCOMPARE(requests_, sends ? QStringList{"connect"} : QStringList{});
    }

    void autoConnectNotAfterThePageLeft() {
        QVERIFY(preferences_->setBool("auto_connect", true));
        const auto model = open();
        model->close();
        // Whether a timer is still there to fire is left open; what counts is that nothing is sent
        // after close().
        timers_.fire(1500ms);
        QVERIFY(requests_.isEmpty());
    }

    // The choice is the preference key that is switched on. The two states are the one in which
    // the network changes and the one reached by the end of the wait.
    void networkChange_data() {
        QTest::addColumn<QList<NetworkKind>>("active");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("stateAfterTheWait");
        QTest::addColumn<bool>("sends");
        const QList<NetworkKind> wifi{NetworkKind::Wifi};
        QTest::newRow("wifi up") << wifi << "auto_connect_on_wifi"
                                 << "idle"
                                 << "idle" << true;
        QTest::newRow("ethernet counts as local")
            << QList<NetworkKind>{NetworkKind::Ethernet} << "auto_connect_on_wifi"
            << "idle"
            << "idle" << true;
        QTest::newRow("mobile not chosen")
            << QList<NetworkKind>{NetworkKind::Mobile} << "auto_connect_on_wifi"
            << "idle"
            << "idle" << false;
        QTest::newRow("after a failure") << wifi << "auto_connect_on_wifi"
                                         << "failed"
                                         << "failed" << false;
        // The page is idle when the network changes but connecting when the wait ends, so the
        // state has to be looked at again before anything is sent.
        QTest::newRow("user connected meanwhile") << wifi << "auto_connect_on_wifi"
                                                  << "idle"
                                                  << "connecting" << false;
        // With no network left there is nothing to connect over, even though connecting on open is
        // switched on.
        QTest::newRow("network gone") << QList<NetworkKind>{} << "auto_connect"
                                      << "idle"
                                      << "idle" << false;
    }
    void networkChange() {
        QFETCH(QList<NetworkKind>, active);
        QFETCH(QString, choice);
        QFETCH(QString, state);
        QFETCH(QString, stateAfterTheWait);
        QFETCH(bool, sends);
        QVERIFY(preferences_->setBool(choice, true));
        const auto model = open(homeState(state));
        // Lets the wait that belongs to opening the page run out and forgets what it sent, so that
        // only the network change can account for a request below.
        timers_.fire(1500ms);
        requests_.clear();

        emit network_->changed(active);
        // Has to come between the change and the end of its wait, or the row where the user
        // connects meanwhile would test nothing.
        model->showConnection(homeState(stateAfterTheWait));
        timers_.fire(2000ms);
        QCOMPARE(requests_, sends ? QStringList{"connect"} : QStringList{});
    }

    void networkNotWatchedWithoutTheFeature() {
        // Replaces the flags from init() before the model opens. The stored choice alone must not
        // be enough to start the wait after a network change.
        FeatureFlags::apply(json{{"smartAutoConnect", false}, {"autoConnectOnNetworkChange", false}});
        QVERIFY(preferences_->setBool("auto_connect_on_wifi", true));
        const auto model = open();
        emit network_->changed({NetworkKind::Wifi});
        QVERIFY(!timers_.running(2000ms));
    }

    void adBlockBadge() {
        const auto hidden = open();
        // Nothing has been counted yet in the fresh preferences, so the badge is hidden although
        // the feature is on.
        QVERIFY(!hidden->adBlockShown());

        // Stores a total as an earlier run would have left it; the reset after it makes the
        // statistics read from the preferences again, and only then is a model opened on them.
        QVERIFY(preferences_->setInt(AdBlockStats::kPreferenceKey, 1234567));
        AdBlockStats::reset(preferences_.get());
        const auto model = open();
        QVERIFY(model->adBlockShown());
        QCOMPARE(model->adBlockTotal(), QString("1,234,567"));
        QSignalSpy changed(model.get(), &HomeViewModel::adBlockChanged);
        QVERIFY(timers_.fire(HomeViewModel::kAdBlockInterval));
        // The tick finds the same total as before and therefore announces no change.
        QCOMPARE(changed.size(), 0);

        FeatureFlags::apply(json{{"adBlocking", false}});
        // The total is still stored, so it is the flag alone that hides the badge here.
        QVERIFY(!open()->adBlockShown());
    }

    void shortcutsNavigate() {
        const auto model = open();
        model->openLocations();
        model->openDevices();
        model->openSettings();
        QCOMPARE(navigation_.visited(),
                 QStringList({"push /locations", "push /settings/devices", "push /settings"}));
    }

private:
    // Builds a model on the fixture's fake surroundings. The connect and disconnect callbacks only
    // record the request and change no state, so a test has to report each following state through
    // showConnection(). The callbacks and the clock refer to this object and the preferences are
    // passed by reference, so a model must not outlive the test that opened it.
    std::unique_ptr<HomeViewModel> open(const ConnectionState& state = ConnectionState::idle()) {
        return std::make_unique<HomeViewModel>(
            HomeViewModel::Services{.session =
                                        std::make_shared<AuthBloc>(std::make_shared<FakeAuthRepository>()),
                                    .connection = state,
                                    .connect = [this] { requests_ << "connect"; },
                                    .disconnect = [this] { requests_ << "disconnect"; },
                                    .network = network_,
                                    .clock = [this] { return now_; }},
            *preferences_, navigation_.navigator(), timers_.factory());
    }

    // Copies the connection from homeState and gives it a start time. The id is made from that
    // time too, so two connections with different starts are also different by id.
    static ConnectionState connectedSince(const QDateTime& startedAt) {
        const ConnectionState connected = homeState("connected");
        ActiveConnection connection = *connected.connection();
        connection.id = "c-" + QString::number(startedAt.toSecsSinceEpoch());
        connection.startedAt = startedAt;
        return ConnectionState::connected(connection, zeroStats);
    }

    // Declared ahead of the preferences so that it is destroyed after them, as their file lies in
    // this directory.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    ManualTimers timers_;
    RecordingNavigator navigation_;
    // Everything the model has asked for, in order, which also shows a request sent twice.
    QStringList requests_;
    QDateTime now_;
    std::shared_ptr<ConnectivityWatch> network_;
};

// Runs the tests without a window system, since they talk to the view model and not to a screen.
QTEST_GUILESS_MAIN(HomeViewModelTest)
#include "HomeViewModelTest.moc"
