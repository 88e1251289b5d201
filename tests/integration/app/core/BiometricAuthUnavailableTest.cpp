// The device lock without a system bus (no polkit to ask): it reports itself unavailable and every
// unlock fails at once instead of hanging, so the splash screen shows its locked view.
#include "Await.h"
#include "core/devicelock/BiometricAuth.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

class BiometricAuthUnavailableTest : public QObject {
    Q_OBJECT

private slots:
    void noSystemBusMeansNoLock() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        BiometricAuth lock(preferences);
        QVERIFY(!await(lock.isAvailable()));
        QVERIFY(!await(lock.authenticate()));
        lock.cancelAuthentication();
    }

    void enabledFollowsThePreference() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        BiometricAuth lock(preferences);
        QVERIFY(!lock.isEnabled());
        QVERIFY(lock.setEnabled(true));
        QVERIFY(lock.isEnabled());
        QCOMPARE(PreferenceStore(dir.filePath("preferences.json")).getBool(BiometricAuth::kEnabledKey),
                 std::optional(true));
    }
};

QTEST_GUILESS_MAIN(BiometricAuthUnavailableTest)
#include "BiometricAuthUnavailableTest.moc"
