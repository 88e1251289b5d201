// The settings controller's preference changes over the real repository and preference store, with every
// save held until the test lets it go: overlapping changes run one after another and keep each other's
// result, a failed write shows nothing new, and the theme goes through ThemeCubit.
#include "features/settings/application/SettingsCubit.h"

#include "Await.h"
#include "FakeAuthRepository.h"
#include "core/storage/PreferenceStore.h"
#include "core/utils/SharedResult.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The real repository, except that each save waits until the test releases it, in the order they came.
class HeldSaves : public SettingsRepository {
public:
    // The first argument can be null because loading and saving preferences never reaches the
    // backend.
    explicit HeldSaves(PreferenceStore& store)
        : real_(nullptr, store) {}

    // One gate for each save still waiting, oldest first. Ownership is shared with the waiting
    // coroutine, so a gate stays alive after releaseNext() has taken it off the list.
    QList<std::shared_ptr<SharedResult<bool>>> held;

    // Needs a non-empty list. The gate leaves the list before it is set, so a save that starts as
    // a result is simply appended behind the others. The value true carries no meaning; only being
    // set counts.
    void releaseNext() { held.takeFirst()->set(true); }

    AppSettings loadLocalSettings() override { return real_.loadLocalSettings(); }
    // The settings are taken by value because the coroutine outlives the call while it waits, and
    // a reference could dangle by then. A QCoro task runs at once up to its first suspension, so
    // the gate is in held as soon as a save is called.
    QCoro::Task<Done> saveLocalSettings(AppSettings settings) override {
        const auto gate = std::make_shared<SharedResult<bool>>();
        held << gate;
        co_await *gate;
        // The real write happens only after the release, so a test can look at the state in
        // between.
        co_return co_await real_.saveLocalSettings(settings);
    }
    QCoro::Task<Either<Failure, QList<Device>>> getDevices() override { return real_.getDevices(); }
    QCoro::Task<Either<Failure, QList<UserSession>>> getSessions() override { return real_.getSessions(); }
    QCoro::Task<> registerCurrentDevice() override { return real_.registerCurrentDevice(); }
    QCoro::Task<Done> revokeDevice(QString id) override { return real_.revokeDevice(id); }
    QCoro::Task<Done> revokeSession(QString id) override { return real_.revokeSession(id); }
    QCoro::Task<Done> revokeAllSessions() override { return real_.revokeAllSessions(); }
    QCoro::Task<Done> changePassword(QString current, QString next) override {
        return real_.changePassword(current, next);
    }
    QCoro::Task<Done> deleteAccount(QString password) override { return real_.deleteAccount(password); }
    QCoro::Task<Either<Failure, QString>> exportPersonalData() override { return real_.exportPersonalData(); }
    QCoro::Task<bool> isMultiHopAvailable() override { return real_.isMultiHopAvailable(); }

private:
    SettingsRepositoryImpl real_;
};

using Change = std::function<QCoro::Task<>(SettingsCubit&)>;

} // namespace

// QTest can keep a type in a data column only if it is declared as a metatype.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(kestrow::AppSettings)

class SettingsCubitTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. The old file goes before the new store
    // is opened, so each row starts from the default settings.
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath("preferences.json"));
        store_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        // The theme controller, the repository and the settings controller all work on this one
        // store, and the tests keep theme_ to see what the settings controller did to it.
        theme_ = std::make_shared<ThemeCubit>(*store_);
        repository_ = std::make_shared<HeldSaves>(*store_);
        cubit_ = std::make_unique<SettingsCubit>(repository_, std::make_shared<FakeAuthRepository>(), theme_);
        cubit_->load();
    }

    // The second change is asked for while the first one's write is still held.
    void overlappingChangesKeepEachOther_data() {
        QTest::addColumn<Change>("first");
        QTest::addColumn<Change>("second");
        QTest::addColumn<AppSettings>("settings");
        // The second change must start from the first one's result. If it copied the settings when
        // it was asked for, the kill switch would still be false in its copy, and its save would
        // undo the first change.
        QTest::newRow("two switches")
            << Change([](SettingsCubit& c) { return c.toggleKillSwitch(true); })
            << Change([](SettingsCubit& c) { return c.toggleSplitTunneling(true); })
            << AppSettings{.killSwitchEnabled = true, .splitTunnelingEnabled = true};
        // Notifications are on by default, so switching them off is what makes this change
        // visible.
        QTest::newRow("switch, then theme")
            << Change([](SettingsCubit& c) { return c.toggleNotifications(false); })
            << Change([](SettingsCubit& c) { return c.updateTheme(ThemeCubit::Mode::Dark); })
            << AppSettings{.themeMode = ThemeCubit::Mode::Dark, .notificationsEnabled = false};
        QTest::newRow("theme, then switch")
            << Change([](SettingsCubit& c) { return c.updateTheme(ThemeCubit::Mode::Light); })
            << Change([](SettingsCubit& c) { return c.toggleAutoConnect(true); })
            << AppSettings{.themeMode = ThemeCubit::Mode::Light, .autoConnectEnabled = true};
    }
    void overlappingChangesKeepEachOther() {
        QFETCH(Change, first);
        QFETCH(Change, second);
        QFETCH(AppSettings, settings);
        // Both changes are started before any gate is released, which is what makes them overlap.
        QCoro::Task<> firstDone = first(*cubit_);
        QCoro::Task<> secondDone = second(*cubit_);
        // The list is checked again after each release, because finishing the first change lets
        // the second one add its own gate.
        while (!repository_->held.isEmpty())
            repository_->releaseNext();
        await(std::move(firstDone));
        await(std::move(secondDone));
        // The shown state, the stored values and the live theme are compared separately, since
        // each could miss a change that the others have.
        QCOMPARE(cubit_->state().settings, settings);
        QCOMPARE(repository_->loadLocalSettings(), settings);
        QCOMPARE(theme_->mode(), settings.themeMode);
    }

    void themeIsAppliedBeforeItIsWritten() {
        QCoro::Task<> done = cubit_->updateTheme(ThemeCubit::Mode::Dark);
        // With the write still held, the theme is already dark while the settings state still says
        // System; the state follows only after the save is released.
        QCOMPARE(theme_->mode(), ThemeCubit::Mode::Dark);
        QCOMPARE(cubit_->state().settings.themeMode, ThemeCubit::Mode::System);
        repository_->releaseNext();
        await(std::move(done));
        QCOMPARE(cubit_->state().settings.themeMode, ThemeCubit::Mode::Dark);
    }

    // A store that cannot be written leaves the switch as it was, and the next change still runs.
    void failedWriteShowsNothingNew() {
        // This path uses preferences.json as a folder, which cannot work while a regular file has
        // that name.
        PreferenceStore broken(dir_.filePath("preferences.json/preferences.json"));
        // Creates that file, since init() has removed it. Without it the folder could be created
        // and the writes would succeed.
        QVERIFY(store_->setBool("kill_switch", false));
        auto repository = std::make_shared<HeldSaves>(broken);
        SettingsCubit cubit(repository, std::make_shared<FakeAuthRepository>(), theme_);
        cubit.load();
        // The snapshot and the connection come after load(), so the states emitted while loading
        // are not counted.
        const SettingsState before = cubit.state();
        int emitted = 0;
        connect(&cubit, &SettingsCubit::stateChanged, this, [&] { ++emitted; });
        QCoro::Task<> first = cubit.toggleKillSwitch(true);
        QCoro::Task<> second = cubit.toggleSplitTunneling(true);
        // The second gate appears only if the queue goes on after the first failure; both writes
        // fail, and neither may emit a state.
        while (!repository->held.isEmpty())
            repository->releaseNext();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(emitted, 0);
        QCOMPARE(cubit.state(), before);
    }

    void loadShowsTheStoredSettings() {
        QVERIFY(store_->setBool("kill_switch", true));
        QList<SettingsStatus> statuses;
        // A new controller is needed because the one from init() has already loaded, before the
        // switch was stored.
        SettingsCubit cubit(repository_, std::make_shared<FakeAuthRepository>(), theme_);
        // Connected before load(), otherwise the Loading state would be missed. Both states are
        // expected by the time load() returns, as nothing is awaited.
        connect(&cubit, &SettingsCubit::stateChanged, this,
                [&](const SettingsState& state) { statuses << state.status; });
        cubit.load();
        QCOMPARE(statuses, (QList<SettingsStatus>{SettingsStatus::Loading, SettingsStatus::Loaded}));
        QCOMPARE(cubit.state().settings, AppSettings{.killSwitchEnabled = true});
    }

private:
    // Members are destroyed in reverse order: the controller first, then the repository and the
    // theme, then the store they use, and the folder last.
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> store_;
    std::shared_ptr<ThemeCubit> theme_;
    std::shared_ptr<HeldSaves> repository_;
    std::unique_ptr<SettingsCubit> cubit_;
};

QTEST_GUILESS_MAIN(SettingsCubitTest)
#include "SettingsCubitTest.moc"
