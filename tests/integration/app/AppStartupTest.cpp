// App's start-up in Runner's main window (offscreen): first start, offline, with nothing stored.
#include "Await.h"
#include "HostThread.h"
#include "MainWindow.h"
#include "channel/BinaryMessenger.h"
#include "channel/LocalMessengerLink.h"
#include "core/config/AppConfig.h"
#include "core/di/ServiceRegistry.h"
#include "core/flags/FeatureFlags.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/tv/TvDetection.h"
#include "features/auth/api/AuthRepository.h"
#include "features/auth/application/AuthBloc.h"
#include "platform/PlatformServices.h"
#include "startup/AppMain.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::testing::await;
using namespace kestrow;

// Runs the start-up once and then checks what it left behind: the loaded root view, the
// configuration, the feature flags and the registered services. main points the configuration
// directory at an empty temporary one before anything else exists, and the single test slot
// depends on that. Link, host thread and window are locals of the slot, so the checks on them run
// before it returns.
class AppStartupTest : public QObject {
    Q_OBJECT
public:
    explicit AppStartupTest(QString configHome)
        : configHome_(std::move(configHome)) {}

private slots:
    void firstStartReachesTheRootView() {
        // Guards the premise of the test: a file found here would mean that the redirected
        // directory is not in effect or not empty.
        QVERIFY(!QFileInfo::exists(PreferenceStore::defaultFilePath()));
        // Declared first because window and start-up use its two sides; locals go in reverse
        // order, so the window is destroyed before the host thread and the link.
        channel::LocalMessengerLink link;
        runner::HostThread hostThread;
        runner::MainWindow view(link.hostSide(), &hostThread, runner::makeVpnPlatform());
        view.wake();

        await(appMain(link.appSide(), view));

        QCOMPARE(view.status(), QQuickView::Ready);
        QVERIFY(view.rootObject());
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("harbexApp"));
        QCOMPARE(view.title(), QStringLiteral("Kestrow VPN"));
        QVERIFY(AppConfig::isInitialized());
        QVERIFY(AppConfig::instance().apiBaseUrl.endsWith("/api/v1"));
        QCOMPARE(AppConfig::instance().signingSecret.size(), 128);
        QVERIFY(!isTV());
        for (const QString& name : FeatureFlags::names())
            QVERIFY2(FeatureFlags::isEnabled(name), qPrintable(name));

        QCOMPARE(serviceRegistry().get<SecureStorage>(), serviceRegistry().get<SecureStorage>());
        QCOMPARE(serviceRegistry().get<channel::BinaryMessenger>().get(), &link.appSide());
        // Each screen gets a controller of its own over the one repository.
        QVERIFY(serviceRegistry().get<AuthBloc>() != serviceRegistry().get<AuthBloc>());
        QCOMPARE(serviceRegistry().get<AuthRepository>(), serviceRegistry().get<AuthRepository>());
        // Start-up has done both already, so a repeat must throw rather than replace the
        // configuration or the services in use.
        QVERIFY_THROWS_EXCEPTION(AppConfigError, AppConfig::initialize());
        QVERIFY_THROWS_EXCEPTION(RegistryError, configureDependencies(link.appSide()));

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.grabWindow();
        QVERIFY(!shot.isNull());
        // The screenshot is optional: without the variable, or if the directory cannot be made,
        // nothing is written and the test still passes.
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
            shot.save(artifacts + "/startup.png");
    }

private:
    QString configHome_;
};

int main(int argc, char* argv[]) {
    // The start-up reads the user's preference file; this test gets an empty one of its own.
    QTemporaryDir configHome;
    // Set before the application and the test are built, so neither can look up the real directory
    // first.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QGuiApplication application(argc, argv);
    AppStartupTest test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "AppStartupTest.moc"
