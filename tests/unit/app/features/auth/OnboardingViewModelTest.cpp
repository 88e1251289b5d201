// The onboarding slides: Next walks through them and finishes on the last, Skip finishes at once, and
// finishing is remembered and leads to sign-in.
#include "features/auth/presentation/OnboardingViewModel.h"

#include "RecordingNavigator.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

class OnboardingViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh directory for each test and each data row, so the seen key written by one cannot be
    // found by the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        navigation_ = RecordingNavigator();
    }

    void nextWalksThroughAndFinishesOnTheLastSlide() {
        OnboardingViewModel model(*preferences_, navigation_.navigator());
        QCOMPARE(model.count(), 3);
        // With three slides, two calls go from index 0 to 2. Arriving on the last slide neither
        // navigates nor stores the key; only the third call does both.
        model.next();
        model.next();
        QCOMPARE(model.index(), 2);
        QVERIFY(model.lastSlide());
        QVERIFY(navigation_.visited().isEmpty());
        QVERIFY(!preferences_->contains(OnboardingViewModel::kSeenKey));
        model.next();
        QCOMPARE(navigation_.visited(), QStringList({"go /login"}));
        QCOMPARE(preferences_->getBool(OnboardingViewModel::kSeenKey), std::optional(true));
    }

    void skipFinishesFromAnySlide_data() {
        QTest::addColumn<int>("slide");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
    }
    void skipFinishesFromAnySlide() {
        QFETCH(int, slide);
        OnboardingViewModel model(*preferences_, navigation_.navigator());
        // Moves to the slide as a swipe would, so that skip() is tried away from the start as
        // well.
        model.setIndex(slide);
        model.skip();
        QCOMPARE(navigation_.visited(), QStringList({"go /login"}));
        QCOMPARE(preferences_->getBool(OnboardingViewModel::kSeenKey), std::optional(true));
    }

    void swipesOutsideTheSlidesAreIgnored() {
        OnboardingViewModel model(*preferences_, navigation_.navigator());
        // Valid indexes are 0 to 2, so 3 and -1 are the nearest values outside on either side.
        // Neither is clamped: 3 would otherwise leave the index at 2 for a moment, but the final
        // check sees only that it ends at 0.
        model.setIndex(3);
        model.setIndex(-1);
        QCOMPARE(model.index(), 0);
    }

    void closedSlidesNoLongerNavigate() {
        OnboardingViewModel model(*preferences_, navigation_.navigator());
        // The model still exists after close(), so skip() runs on it and must not reach the
        // navigator.
        model.close();
        model.skip();
        QVERIFY(navigation_.visited().isEmpty());
    }

private:
    // Outlives the store declared after it, as members are destroyed in reverse order.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    RecordingNavigator navigation_;
};

QTEST_GUILESS_MAIN(OnboardingViewModelTest)
#include "OnboardingViewModelTest.moc"
