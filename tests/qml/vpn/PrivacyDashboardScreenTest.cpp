// The privacy dashboard in the root view, offscreen, with its real view model over the test's preference
// store and fed the connection states a connection controller would send: the score, rating, ring colour,
// counter card and six checks for each rating, a new state redrawing the open page, the way back, and the
// profile drawer's entry that leads there while its feature switch is on. Every scenario fails on a QML
// warning; the screenshots of each rating go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "RootViewHarness.h"
#include "core/di/ServiceRegistry.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/LocaleCubit.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/presentation/HomeViewModel.h"
#include "features/vpn/presentation/PrivacyDashboardViewModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Used both for the restored user and for the harness's signed-in account, which have to agree.
const QString kEmail = QStringLiteral("ana@example.com");
const QSize kWide(1280, 800);
const QSize kNarrow(420, 860);

// A finished connection with the protocol on the node as well as on the connection, and with empty
// statistics.
ConnectionState connectedToFrankfurt() {
    const VpnNode node({.id = "de-fra-1",
                        .name = "Frankfurt 1",
                        .country = "DE",
                        .countryName = "Germany",
                        .city = "Frankfurt",
                        .protocol = "vless_reality"});
    return ConnectionState::connected(
        ActiveConnection{.id = "c-1", .node = node, .protocol = "vless_reality", .status = "connected"},
        ConnectionStats{});
}

// The colour the theme gives each rating.
QColor colourOf(const QString& rating) {
    // The theme is looked up at each call, so the expected colour is that of the theme in force.
    // Any text other than the two named ratings gives the warning colour.
    const AppTheme& theme = *serviceRegistry().get<AppTheme>();
    if (rating == "At risk")
        return theme.error();
    return rating == "Strongly protected" ? theme.success() : theme.warning();
}

QUrl standIn() {
    return QUrl(QStringLiteral("qrc:/privacy-test/StandInPage.qml"));
}

} // namespace

// What the dashboard shows comes from three sources: feature flags, the preference store and
// state_. A test sets these first and then calls openDashboard(), whose route builds the view
// model from them; init() puts all three back to a known start. A page that is already open gets a
// new connection state through model_. The harness and its preferences live on from test to test,
// and the flags and AdBlockStats are static, so a value that init() does not reset would leak into
// the next test.
class PrivacyDashboardScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set before the harness is built, because the harness receives this repository as its
        // account.
        repository_->restoredUser = testUser(kEmail);
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            .signedInEmail = kEmail,
        });
    }

    void cleanupTestCase() {
        root_.reset();
        // init() gave AdBlockStats the harness's preference store. It is reset without a store
        // here, now that the harness is gone.
        AdBlockStats::reset();
        FeatureFlags::apply(nlohmann::ordered_json::object());
    }

    void init() {
        RootViewHarness::failOnWarnings();
        FeatureFlags::apply(nlohmann::ordered_json::object());
        // Removed rather than set to false, so each test begins as on a fresh install, with no
        // stored choice.
        QVERIFY(root_->preferences().remove("kill_switch"));
        // The count is stored before AdBlockStats is given the store. The counter card later shows
        // it grouped, as "128,450".
        QVERIFY(root_->preferences().setInt(AdBlockStats::kPreferenceKey, 128450));
        AdBlockStats::reset(&root_->preferences());
        state_ = ConnectionState::idle();
        QVERIFY(root_->openView());
    }

    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The score is the share of the six checks that pass, rounded: one gives 16.7 and so 17, two
    // give 33, four give 67 and six give 100. Check 3 follows the kill switch, and check 6 passes
    // in each row. Checks 1, 2 and 5 need a connection. Check 4 needs a connection as well as ad
    // blocking, so it fails in the first two rows although ad blocking is on.
    void eachRatingShowsItsScoreColourAndChecks_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<bool>("adBlocking");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("rating");
        // One letter per check in table order: "+" a tick, "-" a warning.
        QTest::addColumn<QString>("checks");
        QTest::newRow("fresh, disconnected") << false << false << true << "17"
                                             << "At risk"
                                             << "-----+";
        QTest::newRow("disconnected, kill switch on") << false << true << true << "33"
                                                      << "At risk"
                                                      << "--+--+";
        QTest::newRow("connected without ad blocking") << true << false << false << "67"
                                                       << "Partially protected"
                                                       << "++--++";
        QTest::newRow("connected, kill switch on") << true << true << true << "100"
                                                   << "Strongly protected"
                                                   << "++++++";
    }
    void eachRatingShowsItsScoreColourAndChecks() {
        QFETCH(bool, connected);
        QFETCH(bool, killSwitch);
        QFETCH(bool, adBlocking);
        QFETCH(QString, score);
        QFETCH(QString, rating);
        QFETCH(QString, checks);
        // Flags, preference and state must be in place before openDashboard(), which builds the
        // view model.
        FeatureFlags::apply(nlohmann::ordered_json{{"adBlocking", adBlocking}});
        QVERIFY(root_->preferences().setBool("kill_switch", killSwitch));
        state_ = connected ? connectedToFrankfurt() : ConnectionState::idle();
        openDashboard(kWide);

        QCOMPARE(root_->item("privacyScore")->property("text").toString(), score);
        QCOMPARE(root_->item("privacyRating")->property("text").toString(), rating);
        QCOMPARE(root_->item("privacyRating")->property("color").value<QColor>(), colourOf(rating));
        QCOMPARE(root_->item("privacyRing")->property("color").value<QColor>(), colourOf(rating));
        // The counter card exists for the user only while ad blocking is on, so its number is read
        // only then.
        QCOMPARE(root_->shown("privacyAdsCard"), adBlocking);
        if (adBlocking)
            QCOMPARE(root_->item("privacyAdsBlocked")->property("text").toString(), QString("128,450"));
        QString shown;
        // The item names count from 1. The results are joined into a string such as "--+--+", so a
        // failure shows all six checks at once.
        for (int row = 1; row <= 6; ++row) {
            QVERIFY(root_->shown(QString("privacyCheck_%1").arg(row)));
            shown +=
                root_->item(QString("privacyCheck_%1").arg(row))->property("passed").toBool() ? '+' : '-';
        }
        QCOMPARE(shown, checks);
        // The text follows the ad blocking switch alone. While disconnected it still says that ads
        // are blocked, with the check itself not passed.
        QCOMPARE(root_->item("privacyCheck_4Detail")->property("text").toString(),
                 adBlocking ? QString("Blocking ads & trackers") : QString("Disabled"));
    }

    void aNewConnectionStateRedrawsTheOpenPage() {
        openDashboard(kWide);
        QCOMPARE(root_->item("privacyScore")->property("text").toString(), QString("17"));
        QVERIFY(model_);
        // The page opened with one check passed, 17. Connecting adds checks 1, 2, 4 and 5, making
        // five of six, or 83; only the kill switch is off. Ad blocking counts as on because init()
        // applied an empty set of flags. The rating is already the best one at this score.
        model_->showConnection(connectedToFrankfurt());
        QTRY_COMPARE(root_->item("privacyScore")->property("text").toString(), QString("83"));
        QCOMPARE(root_->item("privacyRating")->property("text").toString(), QString("Strongly protected"));
        QVERIFY(root_->item("privacyCheck_1")->property("passed").toBool());
        // The detail shows a display name for the node's protocol value "vless_reality", not the
        // value itself.
        QCOMPARE(root_->item("privacyCheck_2Detail")->property("text").toString(),
                 QString("Solvane Protocol · TLS 1.3"));
    }

    void theBackButtonReturnsHome() {
        openDashboard(kWide);
        QVERIFY(root_->click("privacyBack"));
        QTRY_VERIFY(root_->settledOn("/home"));
        // Home must be the only page left, not a second copy on top of the dashboard.
        QCOMPARE(root_->router().depth(), 1);
    }

    void theDrawerLeadsThereWhileItsSwitchIsOn_data() {
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void theDrawerLeadsThereWhileItsSwitchIsOn() {
        QFETCH(bool, switchedOn);
        FeatureFlags::apply(nlohmann::ordered_json{{"privacyDashboard", switchedOn}});
        QVERIFY(root_->show(kNarrow));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->click("homeMenu"));
        QTRY_VERIFY(root_->find("profileDrawer")->property("opened").toBool());
        // Waits for an entry that is there in both cases. Without it, the "off" case could pass
        // merely because the drawer had not shown its entries yet.
        QTRY_VERIFY(root_->shown("drawerDevices"));
        QCOMPARE(root_->shown("drawerPrivacyDashboard"), switchedOn);
        if (!switchedOn)
            return;
        QVERIFY(root_->click("drawerPrivacyDashboard"));
        QTRY_VERIFY(root_->settledOn("/privacy"));
        // After the change of page the drawer may be gone or just hidden. Both count as closed, so
        // the item is looked up again and tested for null.
        QTRY_VERIFY(!root_->find("profileDrawer") ||
                    !root_->find("profileDrawer")->property("visible").toBool());
        QCOMPARE(root_->item("privacyScore")->property("text").toString(), QString("17"));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("window");
        // Each rating is taken in every look in the wide window and once in the narrow one, in
        // dark. The row's name, such as "privacy-at-risk-narrow-dark", is also the name of the
        // saved image.
        for (const char* rating : {"at-risk", "partially-protected", "strongly-protected"}) {
            for (const QString& look : RootViewHarness::screenLooks())
                QTest::addRow("privacy-%s-%s", rating, qPrintable(look)) << rating << look << kWide;
            QTest::addRow("privacy-%s-narrow-dark", rating) << rating << "dark" << kNarrow;
        }
    }
    void screenshots() {
        QFETCH(QString, rating);
        QFETCH(QString, look);
        QFETCH(QSize, window);
        RootViewHarness::applyLook(look);
        // At risk: fresh and disconnected; partially: connected with neither the kill switch nor ad
        // blocking; strongly: connected with both.
        FeatureFlags::apply(nlohmann::ordered_json{{"adBlocking", rating != "partially-protected"}});
        QVERIFY(root_->preferences().setBool("kill_switch", rating == "strongly-protected"));
        state_ = rating == "at-risk" ? ConnectionState::idle() : connectedToFrankfurt();
        openDashboard(window);
        if (look == "arabic" && window == kWide) {
            // The summary stands at the start of the reading direction, on the right.
            QVERIFY(root_->centre("privacyRing").x() > root_->centre("privacyCheck_1").x());
        }
        QVERIFY(root_->save(QTest::currentDataTag()));
    }

private:
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append({"/home", QUrl("qrc:/qt/qml/Kestrow/Vpn/presentation/HomePage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          // Connecting and disconnecting do nothing here; the home page only
                          // serves as the place the dashboard is opened from and returns to.
                          return new HomeViewModel({.session = serviceRegistry().get<Session>(),
                                                    .connect = [] {},
                                                    .disconnect = [] {}},
                                                   root_->preferences(), RootViewHarness::navigator());
                      }});
        table.append({"/privacy", QUrl("qrc:/qt/qml/Kestrow/Vpn/presentation/PrivacyDashboardPage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          // Built anew each time the page is opened, from the state_ of that
                          // moment. The pointer is kept so that a test can send a later state to
                          // the open page.
                          auto* model = new PrivacyDashboardViewModel(state_, root_->preferences(),
                                                                      RootViewHarness::navigator());
                          model_ = model;
                          return model;
                      }});
        // The remaining paths lead to an empty page without a view model, so the table has a
        // target for them.
        for (const char* path : {"/", "/login", "/locations", "/support", "/settings", "/settings/devices",
                                 "/settings/sessions", "/settings/profile", "/speed-test", "/help"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    // The dashboard pushed over the home screen, as the drawer does.
    void openDashboard(QSize window) {
        // The window gets its size before the page is built. Home goes below the dashboard, which
        // the back button test relies on.
        QVERIFY(root_->show(window));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/privacy"));
    }

    // Created with the test object, as initTestCase() fills it before the harness exists.
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
    // Does not own the view model and becomes null when that is destroyed, so a test checks it
    // before use.
    QPointer<PrivacyDashboardViewModel> model_;
    // Read when the dashboard's route is opened. An open page is told of a change through
    // showConnection() instead.
    ConnectionState state_ = ConnectionState::idle();
};

QTEST_MAIN(PrivacyDashboardScreenTest)
#include "PrivacyDashboardScreenTest.moc"
