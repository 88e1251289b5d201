// A connect from the application's controller all the way down and back: the controller asks the real
// devserver for a grant, the VPN platform client carries it over the channel to the native host, the host
// drives the helper daemon with its simulated engine in a network namespace of this test, and the
// statistics of the real tunnel interface come back once a second until the disconnect.
//
// Only the native host's thread enters the namespace; the controller and the backend stay on loopback of
// the test's own network.
#include "Await.h"
#include "DevServerProcess.h"
#include "HostThread.h"
#include "NetworkNamespace.h"
#include "SignedHttp.h"
#include "channel/LocalMessengerLink.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"
#include "features/vpn/infrastructure/ConnectionRepositoryImpl.h"
#include "features/vpn/infrastructure/VpnMethodChannel.h"
#include "helper/HelperFixture.h"
#include "platform/PlatformServices.h"
#include "vpn/VpnPlugin.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

class ConnectThroughHostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces");
        server_ = std::make_unique<DevServerProcess>();
        AppConfig config;
        config.apiBaseUrl = server_->baseUrl();
        config.signingSecret = QString::fromLatin1(server_->signingKey());
        AppConfig::initialize(config);
        SignedHttp http(*server_);
        const std::optional<Session> session =
            http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        QVERIFY(session);
        auto storage = std::make_shared<SecureStorage>();
        await(storage->saveTokens(session->accessToken, session->refreshToken));
        api_ = std::make_shared<ApiClient>(storage);
    }

    void connectStreamAndDisconnect() {
        NetworkNamespace ns;
        QTemporaryDir state;
        QFile version(state.filePath("version"));
        QVERIFY(version.open(QIODevice::WriteOnly) && version.write("1\n") == 2);
        version.close();
        HelperDaemon daemon(ns, state.path(), state.filePath("daemon.log"));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.status(), QStringLiteral("idle"), 10000);

        qputenv("KESTROW_STATE_DIR", QFile::encodeName(state.path()));
        channel::LocalMessengerLink link;
        runner::HostThread hostThread;
        auto* plugin = new runner::VpnPlugin(link.hostSide(), runner::makeVpnPlatform());
        plugin->moveToThread(&hostThread);
        QString entered;
        QMetaObject::invokeMethod(
            plugin,
            [&] {
                try {
                    ns.enterOnCurrentThread();
                } catch (const std::exception& error) {
                    entered = QString::fromUtf8(error.what());
                    return;
                }
                plugin->registerPlugin();
            },
            Qt::BlockingQueuedConnection);
        QVERIFY2(entered.isEmpty(), qPrintable(entered));

        QTemporaryDir preferencesDir;
        PreferenceStore preferences(preferencesDir.filePath("preferences.json"));
        auto platform = std::make_shared<VpnMethodChannel>(link.appSide());
        ConnectionBloc bloc(
            std::make_shared<ConnectionRepositoryImpl>(std::make_shared<ConnectionRemoteDataSource>(api_)),
            platform, ConnectionPreferences(preferences));
        QList<ConnectionState> seen;
        connect(&bloc, &ConnectionBloc::stateChanged, this, [&](const ConnectionState& s) { seen << s; });

        bloc.connectRequested(std::nullopt, std::nullopt, false);
        QTRY_VERIFY_WITH_TIMEOUT(bloc.state().kind() == ConnectionState::Kind::Connected ||
                                     bloc.state().kind() == ConnectionState::Kind::Failed,
                                 45000);
        QVERIFY2(bloc.state().kind() == ConnectionState::Kind::Connected,
                 qPrintable(bloc.state().message() + "\n" + daemon.log()));
        QCOMPARE(seen.first(), ConnectionState::preparing());
        QCOMPARE(seen[1], ConnectionState::connecting());
        QVERIFY(ns.interfaceWithAddress(kTunnelAddress));
        const QString connectionId = bloc.state().connection()->id;
        QVERIFY(!connectionId.isEmpty());
        QCOMPARE(activeConnection()["id"].get<std::string>(), connectionId.toStdString());
        // The backend counts it as connected from the first heartbeat, thirty seconds in.
        QCOMPARE(activeConnection()["status"].get<std::string>(), std::string("connecting"));

        // One sample a second: the uptime (whole seconds) moves by about one from sample to sample.
        QList<ConnectionStats> samples;
        connect(&bloc, &ConnectionBloc::stateChanged, this, [&](const ConnectionState& s) {
            if (s.kind() == ConnectionState::Kind::Connected && s.stats().uptime > 0s)
                samples << s.stats();
        });
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 4, 10000);
        for (qsizetype i = 1; i < samples.size(); ++i)
            QVERIFY(samples[i].uptime >= samples[i - 1].uptime &&
                    samples[i].uptime - samples[i - 1].uptime <= 2s);
        const auto elapsed = samples.last().uptime - samples.first().uptime;
        QVERIFY(elapsed >= std::chrono::seconds(samples.size() - 2) &&
                elapsed <= std::chrono::seconds(samples.size()));

        // Traffic into the tunnel shows in the figures the controller hands to the screens.
        QCOMPARE(ns.sendUdp("172.19.34.2", 9, 20), 20);
        QTRY_VERIFY_WITH_TIMEOUT(bloc.state().stats().upload > 0, 10000);

        seen.clear();
        bloc.disconnectRequested();
        QTRY_COMPARE_WITH_TIMEOUT(bloc.state(), ConnectionState::idle(), 20000);
        QCOMPARE(seen.first(), ConnectionState::disconnecting());
        QCOMPARE(daemon.status(), QStringLiteral("idle"));
        QVERIFY(!ns.interfaceWithAddress(kTunnelAddress));
        QTRY_VERIFY_WITH_TIMEOUT(activeConnection()["status"] == "disconnected", 10000);

        bloc.close();
        QMetaObject::invokeMethod(plugin, &QObject::deleteLater);
    }

private:
    // The body of GET /connections/active as the backend holds it now.
    json activeConnection() { return await(api_->client().get("/connections/active")).data; }

    std::unique_ptr<DevServerProcess> server_;
    std::shared_ptr<ApiClient> api_;
};

QTEST_GUILESS_MAIN(ConnectThroughHostTest)
#include "ConnectThroughHostTest.moc"
