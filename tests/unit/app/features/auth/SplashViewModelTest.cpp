// The splash screen's routing over a stand-in repository, device lock and clock: where each session,
// lock answer, onboarding and consent state leads, the locked view and its two ways on. Timers fire when
// the test says, so the 1.2 s wait and the 12 s unlock limit take no time.
#include "features/auth/presentation/SplashViewModel.h"

#include "FakeAuthRepository.h"
#include "LoopbackAppConfig.h"
#include "ManualTimers.h"
#include "RecordingNavigator.h"
#include "core/consent/ConsentService.h"
#include "core/devicelock/DeviceLock.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/presentation/OnboardingViewModel.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;

namespace {

// How the person holding the device reacts to an unlock question. Silent leaves the question open,
// which is what the time limit and the double tap tests need.
enum class Owner { Confirms, Refuses, Silent };

// Answers each question as `owner` says; a silent owner answers only when released or cancelled.
class FakeDeviceLock : public DeviceLock {
public:
    bool enabled = false;
    Owner owner = Owner::Confirms;
    int asked = 0;
    int cancelled = 0;

    bool isEnabled() const override { return enabled; }
    QCoro::Task<bool> authenticate() override {
        // Counted before any answer, so a test can wait for the question itself even when nobody
        // answers it.
        ++asked;
        if (owner != Owner::Silent)
            co_return owner == Owner::Confirms;
        // Each open question gets its own result, shared between this waiting coroutine and the
        // list, so that answerOpen() can complete it later.
        auto answer = std::make_shared<SharedResult<bool>>();
        open_ << answer;
        co_return co_await *answer;
    }
    // A cancelled question is answered with false, so the coroutine waiting for it ends instead of
    // staying suspended.
    void cancelAuthentication() override {
        ++cancelled;
        answerOpen(false);
    }
    void answerOpen(bool value) {
        // The list is emptied before any result is set. Setting one can resume the waiting code at
        // once, and a question it then asks goes into the fresh list instead of changing the one
        // being walked.
        for (const auto& answer : std::exchange(open_, {}))
            answer->set(value);
    }

private:
    QList<std::shared_ptr<SharedResult<bool>>> open_;
};

// The states that store() can prepare: accepted in the current version, never given, or accepted
// in another version.
enum class Consent { Current, Missing, Outdated };

} // namespace

// Lets Qt Test carry the two enums in its data columns, which hold their values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(Consent)

class SplashViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Never contacted: every consent here is already reported or not yet given.
        initializeAppConfigWithoutBackend();
        api_ = std::make_shared<ApiClient>(std::make_shared<SecureStorage>());
    }

    // Renews everything a test can change, including timers still armed by the previous row. The
    // API client is left alone because no test sends anything through it.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_shared<FakeAuthRepository>();
        lock_ = std::make_shared<FakeDeviceLock>();
        timers_ = ManualTimers();
        navigation_ = RecordingNavigator();
        connectionChecks_ = 0;
    }

    void nothingHappensBeforeTheDelay() {
        repository_->restoredUser = testUser();
        auto splash = make();
        splash->appeared();
        // Appearing only arms the timer. The session must not be touched before the delay has
        // passed.
        QVERIFY(repository_->calls.isEmpty());
        // fire() reports whether a timer of this length was armed, so the check proves the delay
        // and runs it in one go.
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));
        QCOMPARE(repository_->calls, QStringList({"restore"}));
    }

    // An empty destination with locked set means that the splash stays where it is. The last
    // column counts connection checks, expected only for rows that reach home.
    void routes_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("onboardingSeen");
        QTest::addColumn<bool>("lockOn");
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<Consent>("consent");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("connectionChecks");

        QTest::newRow("signed out, first launch") << false << false << false << Owner::Confirms
                                                  << Consent::Current << "go /onboarding" << false << 0;
        QTest::newRow("signed out, onboarding seen")
            << false << true << false << Owner::Confirms << Consent::Current << "go /login" << false << 0;
        // The owner would refuse, yet the route still leads to sign-in, because the lock protects
        // only a signed-in session.
        QTest::newRow("signed out, lock on: no question")
            << false << true << true << Owner::Refuses << Consent::Current << "go /login" << false << 0;
        // Again a refusing owner, this time to show that a disabled lock is never asked.
        QTest::newRow("signed in, no lock")
            << true << true << false << Owner::Refuses << Consent::Current << "go /home" << false << 1;
        QTest::newRow("signed in, unlocked")
            << true << true << true << Owner::Confirms << Consent::Current << "go /home" << false << 1;
        QTest::newRow("signed in, unlock refused")
            << true << true << true << Owner::Refuses << Consent::Current << "" << true << 0;
        // Consent is checked before home, and a detour to the consent page does not start the
        // connection check.
        QTest::newRow("signed in, consent missing")
            << true << true << false << Owner::Confirms << Consent::Missing << "go /consent" << false << 0;
        QTest::newRow("signed in, unlocked, consent outdated")
            << true << true << true << Owner::Confirms << Consent::Outdated << "go /consent" << false << 0;
    }
    void routes() {
        QFETCH(bool, signedIn);
        QFETCH(bool, onboardingSeen);
        QFETCH(bool, lockOn);
        QFETCH(Owner, owner);
        QFETCH(Consent, consent);
        QFETCH(QString, destination);
        QFETCH(bool, locked);
        QFETCH(int, connectionChecks);
        if (signedIn)
            repository_->restoredUser = testUser();
        if (onboardingSeen)
            QVERIFY(preferences_->setBool(OnboardingViewModel::kSeenKey, true));
        lock_->enabled = lockOn;
        lock_->owner = owner;
        // The stored state is complete before the splash is built and its timer fired, so the
        // route is decided on the row's values alone.
        store(consent);

        auto splash = make();
        splash->appeared();
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));

        QTRY_COMPARE(navigation_.visited(),
                     destination.isEmpty() ? QStringList() : QStringList({destination}));
        QCOMPARE(splash->locked(), locked);
        // One question is expected only when someone is signed in and the lock is on, and none
        // otherwise.
        QCOMPARE(lock_->asked, signedIn && lockOn ? 1 : 0);
        QCOMPARE(connectionChecks_, connectionChecks);
    }

    // Silence is treated like a refusal once the limit has passed, so the splash never stays
    // waiting on an open question.
    void unansweredUnlockLocksAfterTheLimit() {
        signedInBehindLock(Owner::Silent);
        auto splash = make();
        splash->appeared();
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));
        // The question must be open before the limit is fired. Until then the splash is waiting,
        // not locked.
        QTRY_COMPARE(lock_->asked, 1);
        QVERIFY(!splash->locked());

        QVERIFY(timers_.fire(SplashViewModel::kUnlockLimit));
        QVERIFY(splash->locked());
        // The open question is withdrawn, which the fake answers with false. That late answer must
        // not lead anywhere.
        QCOMPARE(lock_->cancelled, 1);
        QVERIFY(navigation_.visited().isEmpty());
    }

    void answerInTimeDisarmsTheLimit() {
        store(Consent::Current);
        signedInBehindLock(Owner::Silent);
        auto splash = make();
        splash->appeared();
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));
        QTRY_COMPARE(lock_->asked, 1);
        lock_->answerOpen(true);
        QCOMPARE(navigation_.visited(), QStringList({"go /home"}));
        // No timer of this length is left, so the limit cannot lock a splash that has already
        // moved on.
        QVERIFY(!timers_.fire(SplashViewModel::kUnlockLimit));
        QVERIFY(!splash->locked());
    }

    // Consent is still checked after a late unlock, so unlocking by hand must not become a way
    // around the consent page.
    void unlockAfterLockingContinues_data() {
        QTest::addColumn<Consent>("consent");
        QTest::addColumn<QString>("destination");
        QTest::newRow("consent current") << Consent::Current << "go /home";
        QTest::newRow("consent outdated") << Consent::Outdated << "go /consent";
    }
    void unlockAfterLockingContinues() {
        QFETCH(Consent, consent);
        QFETCH(QString, destination);
        store(consent);
        signedInBehindLock(Owner::Silent);
        auto splash = make();
        splash->appeared();
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));
        QTRY_COMPARE(lock_->asked, 1);
        QVERIFY(timers_.fire(SplashViewModel::kUnlockLimit));
        QVERIFY(splash->locked());

        // First a refused attempt: it counts as the second question, and the splash stays locked
        // with no navigation.
        lock_->owner = Owner::Refuses;
        splash->unlock();
        QTRY_COMPARE(lock_->asked, 2);
        QVERIFY(splash->locked());
        QVERIFY(navigation_.visited().isEmpty());

        // Now the question stays open, so that a second tap can arrive while the splash is
        // unlocking.
        lock_->owner = Owner::Silent;
        splash->unlock();
        QTRY_VERIFY(splash->unlocking());
        splash->unlock();
        // Three questions in all: the automatic one, the refused one and the open one. The extra
        // tap added none.
        QCOMPARE(lock_->asked, 3);
        lock_->answerOpen(true);
        QVERIFY(!splash->locked());
        QVERIFY(!splash->unlocking());
        QCOMPARE(navigation_.visited(), QStringList({destination}));
    }

    void differentAccountSignsOutToSignIn() {
        // Without this flag the signed-out route would be onboarding instead of the sign-in page.
        QVERIFY(preferences_->setBool(OnboardingViewModel::kSeenKey, true));
        signedInBehindLock(Owner::Refuses);
        auto splash = make();
        splash->appeared();
        QVERIFY(timers_.fire(SplashViewModel::kCheckDelay));
        QTRY_VERIFY(splash->locked());

        splash->signInWithDifferentAccount();
        QTRY_COMPARE(navigation_.visited(), QStringList({"go /login"}));
        // Only the presence of the logout is checked, as the list also holds the earlier restore.
        QVERIFY(repository_->calls.contains("logout"));
    }

    void closedSplashNeitherChecksNorRoutes() {
        repository_->restoredUser = testUser();
        auto splash = make();
        splash->appeared();
        splash->close();
        // False means that closing took the armed timer away, so the check cannot start for a page
        // that is gone.
        QVERIFY(!timers_.fire(SplashViewModel::kCheckDelay));
        QVERIFY(repository_->calls.isEmpty());
        QVERIFY(navigation_.visited().isEmpty());
    }

private:
    // Timers come from the test's own factory, so time passes only when fire() is called. The
    // callback counts the connection checks in the test object.
    std::unique_ptr<SplashViewModel> make() {
        return std::make_unique<SplashViewModel>(
            SplashViewModel::Services{.bloc = std::make_shared<AuthBloc>(repository_),
                                      .lock = lock_,
                                      .consent = std::make_shared<ConsentService>(*preferences_, api_),
                                      .checkActiveConnection = [this] { ++connectionChecks_; }},
            *preferences_, navigation_.navigator(), timers_.factory());
    }
    // Prepares the session and the lock but no consent, so a test that expects to reach home must
    // also call store().
    void signedInBehindLock(Owner owner) {
        repository_->restoredUser = testUser();
        lock_->enabled = true;
        lock_->owner = owner;
    }
    // An accepted consent is also marked as reported, so going home sends nothing.
    void store(Consent consent) {
        // Missing is represented by absent keys, not by a stored false.
        if (consent == Consent::Missing)
            return;
        QVERIFY(preferences_->setBool(ConsentService::kTermsAcceptedKey, true));
        // Acceptance alone is not enough: the Outdated case is accepted too and differs only in
        // the version string stored here.
        QVERIFY(preferences_->setString(ConsentService::kVersionKey,
                                        consent == Consent::Current ? ConsentService::kVersion : "2025-01"));
        QVERIFY(preferences_->setBool(ConsentService::kSyncedKey, true));
    }

    std::shared_ptr<ApiClient> api_;
    // The store's file lies in this folder, which is deleted on destruction, so the folder is
    // declared first and goes last.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeAuthRepository> repository_;
    // Kept as the fake type, so tests can switch the owner's behaviour between two unlock attempts
    // of the same splash.
    std::shared_ptr<FakeDeviceLock> lock_;
    ManualTimers timers_;
    RecordingNavigator navigation_;
    int connectionChecks_ = 0;
};

QTEST_GUILESS_MAIN(SplashViewModelTest)
#include "SplashViewModelTest.moc"
