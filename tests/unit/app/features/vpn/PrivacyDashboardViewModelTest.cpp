// The privacy dashboard's view model as the page drives it: the checks' texts for each connection state,
// redrawn as states arrive; the kill switch and the blocked-ads counter taken once when the page opens;
// the card and the ad-blocking check without the feature switch; and nothing after the page has left.
#include "features/vpn/presentation/PrivacyDashboardViewModel.h"

#include "HomeStates.h"
#include "RecordingNavigator.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "features/vpn/application/AdBlockStats.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::json;

namespace {

// Reads one field from every check in list order. A missing field becomes an empty string instead
// of being dropped, so positions stay aligned with the expected list.
QStringList column(const QVariantList& checks, const char* field) {
    QStringList values;
    for (const QVariant& check : checks)
        values << check.toMap().value(field).toString();
    return values;
}

} // namespace

// Each test opens a model on a store of its own and drives it through showConnection, back and
// close. The ad statistics, feature flags and texts are process-wide, so they are put back around
// every test to keep one from leaking into the next.
class PrivacyDashboardViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // The store must exist before the statistics are reset with a pointer to it, and everything
    // here must be in place before a test calls open, since the model reads settings when it is
    // built.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        AdBlockStats::reset(preferences_.get());
        FeatureFlags::apply(json::object());
        Texts::instance().setLocale(QLocale(QLocale::English));
        navigator_ = RecordingNavigator();
    }

    // Runs after failed tests as well. The statistics are reset without a store while preferences_
    // is still alive; the next init destroys that store when it assigns a new one.
    void cleanup() {
        AdBlockStats::reset();
        FeatureFlags::apply(json::object());
        Texts::instance().setLocale(QLocale(QLocale::English));
    }

    // The score is the share of passed checks out of six, rounded: one gives 17, two 33, five 83
    // and six 100. The detail lists follow the order of the checks.
    void theChecksReadTheConnection_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("ratingText");
        QTest::addColumn<QStringList>("details");
        // The ad blocking line reads as active even when disconnected, because it follows the
        // feature switch. The check itself does not pass then: the score of 17 stands for the
        // no-logs policy alone.
        const QStringList exposed{"You are exposed",       "Connect to encrypt",
                                  "Turn on in Settings",   "Blocking ads & trackers",
                                  "Active when connected", "We never log your activity"};
        const QStringList protectedDetails{"Your traffic is encrypted", "Solvane Protocol · TLS 1.3",
                                           "Blocks leaks if VPN drops", "Blocking ads & trackers",
                                           "DNS over HTTPS via tunnel", "We never log your activity"};
        // Index 2 is the kill switch check, whose text depends on the setting and not on the
        // connection.
        QStringList exposedWithKillSwitch = exposed;
        exposedWithKillSwitch[2] = "Blocks leaks if VPN drops";
        QStringList protectedWithoutKillSwitch = protectedDetails;
        protectedWithoutKillSwitch[2] = "Turn on in Settings";
        QTest::newRow("idle") << "idle" << false << 17 << "atRisk"
                              << "At risk" << exposed;
        QTest::newRow("idle, kill switch on") << "idle" << true << 33 << "atRisk"
                                              << "At risk" << exposedWithKillSwitch;
        QTest::newRow("connected, no kill switch") << "connected" << false << 83 << "stronglyProtected"
                                                   << "Strongly protected" << protectedWithoutKillSwitch;
        QTest::newRow("connected, kill switch on") << "connected" << true << 100 << "stronglyProtected"
                                                   << "Strongly protected" << protectedDetails;
        // A server switch keeps the Connected kind while its new grant is not up.
        QTest::newRow("switching servers") << "connected-connecting" << false << 17 << "atRisk"
                                           << "At risk" << exposed;
        QTest::newRow("connecting") << "connecting" << true << 33 << "atRisk"
                                    << "At risk" << exposedWithKillSwitch;
        QTest::newRow("failed") << "failed" << false << 17 << "atRisk"
                                << "At risk" << exposed;
    }
    void theChecksReadTheConnection() {
        QFETCH(QString, state);
        QFETCH(bool, killSwitch);
        QFETCH(int, score);
        QFETCH(QString, rating);
        QFETCH(QString, ratingText);
        QFETCH(QStringList, details);
        // Stored before open, because a later change would not reach the model.
        QVERIFY(preferences_->setBool("kill_switch", killSwitch));
        const auto model = open();
        // The model starts idle and receives the row's state afterwards, so the rows test the
        // update path and not just the constructor.
        model->showConnection(homeState(state));
        QCOMPARE(model->score(), score);
        QCOMPARE(model->rating(), rating);
        QCOMPARE(model->ratingText(), ratingText);
        QCOMPARE(column(model->checks(), "detail"), details);
        QCOMPARE(column(model->checks(), "title"),
                 QStringList({"VPN Connected", "Encryption", "Kill Switch", "Ad & Tracker Blocking",
                              "DNS Leak Protection", "No-Logs Policy"}));
    }

    // With a connection, the kill switch off and ad blocking off, four of six checks pass: 66.7
    // rounds to 67, the middle rating. The flag has to be applied before the model opens.
    void withoutAdBlockingItsCheckFailsAndTheCardHides() {
        FeatureFlags::apply(json{{"adBlocking", false}});
        const auto model = open(homeState("connected"));
        const QVariantMap adBlocking = model->checks().at(3).toMap();
        QCOMPARE(adBlocking.value("detail").toString(), QString("Disabled"));
        QCOMPARE(adBlocking.value("passed").toBool(), false);
        QCOMPARE(model->score(), 67);
        QCOMPARE(model->rating(), QString("partiallyProtected"));
        QCOMPARE(model->ratingText(), QString("Partially protected"));
        QVERIFY(!model->adsShown());
    }

    // The spy is attached after open, so it counts only the redraws caused by the two states: one
    // signal for each. Disconnecting already counts as unprotected, which drops the score from 83
    // to 17.
    void connectionStatesRedrawAtOnce() {
        const auto model = open();
        QSignalSpy changed(model.get(), &PrivacyDashboardViewModel::changed);
        model->showConnection(homeState("connected"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->score(), 83);
        QCOMPARE(model->checks().at(0).toMap().value("passed").toBool(), true);
        model->showConnection(homeState("disconnecting"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model->score(), 17);
    }

    void theKillSwitchAndTheCounterAreReadOnceWhenItOpens() {
        QVERIFY(preferences_->setBool("kill_switch", true));
        QVERIFY(preferences_->setInt(AdBlockStats::kPreferenceKey, 1234567));
        // Resetting with the same store makes the statistics pick up the number that was just
        // written behind their back.
        AdBlockStats::reset(preferences_.get());
        const auto model = open();
        QVERIFY(model->adsShown());
        // The separators come from the English locale that init sets.
        QCOMPARE(model->adsBlocked(), QString("1,234,567"));

        QVERIFY(preferences_->setBool("kill_switch", false));
        QVERIFY(preferences_->setInt(AdBlockStats::kPreferenceKey, 2000000));
        AdBlockStats::reset(preferences_.get());
        // Proves that the new total really is visible to a reader, so the old number in the model
        // below can only be its own copy.
        QCOMPARE(AdBlockStats::total(), 2000000);
        model->showConnection(homeState("connected"));
        // 100 needs the kill switch check to pass. Had the model read the setting again, it would
        // find it off and score 83.
        QCOMPARE(model->score(), 100);
        QCOMPARE(model->adsBlocked(), QString("1,234,567"));
    }

    // An empty store counts as kill switch off and nothing blocked, so one check of six passes.
    void aFreshInstallationReadsZeroBlocked() {
        const auto model = open();
        QCOMPARE(model->adsBlocked(), QString("0"));
        QCOMPARE(model->score(), 17);
    }

    // The open model changes its texts in place and signals once; it does not have to be built
    // again for a new language.
    void theTextsFollowTheLanguage() {
        const auto model = open();
        QSignalSpy changed(model.get(), &PrivacyDashboardViewModel::changed);
        Texts::instance().setLocale(QLocale(QLocale::German));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->ratingText(), QString("Gefährdet"));
        QCOMPARE(model->scoreCaption(), QString("DATENSCHUTZWERT"));
        QCOMPARE(model->checks().at(0).toMap().value("title").toString(), QString("VPN verbunden"));
    }

    // The recorded entry holds the fallback route next to the back step, which is where the user
    // lands when no page lies underneath.
    void backGoesHomeWithoutAPageBelow() {
        const auto model = open();
        model->back();
        QCOMPARE(navigator_.visited(), QStringList{"back /home"});
    }

    // After close, a new state neither signals nor changes the score, which stays at the idle 17,
    // and back no longer navigates. This covers calls that arrive late while the page is being
    // removed.
    void nothingAfterThePageLeft() {
        const auto model = open();
        model->close();
        QSignalSpy changed(model.get(), &PrivacyDashboardViewModel::changed);
        model->showConnection(homeState("connected"));
        model->back();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model->score(), 17);
        QVERIFY(navigator_.visited().isEmpty());
    }

private:
    // The model is given the fixture's store by reference, so it must not outlive it. Tests hold
    // it in a local variable, which is gone before cleanup runs.
    std::unique_ptr<PrivacyDashboardViewModel> open(const ConnectionState& state = ConnectionState::idle()) {
        return std::make_unique<PrivacyDashboardViewModel>(state, *preferences_, navigator_.navigator());
    }

    // Declared before the store so that it is destroyed after it; the folder is removed once
    // nothing uses the file any more.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    RecordingNavigator navigator_;
};

QTEST_GUILESS_MAIN(PrivacyDashboardViewModelTest)
#include "PrivacyDashboardViewModelTest.moc"
