// The connection controller against a recording fake of the native host and a loopback backend: what a
// connect puts on the wire, the pin across restarts, permission and availability failures, stale-record
// recovery, the native feeds that reach and keep Connected, and the watchdog fired by hand.
#include "features/vpn/application/ConnectionBloc.h"

#include "Await.h"
#include "TestHttpServer.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

const QString kSecret = QString("0123456789abcdef").repeated(8);

class FakePlatform : public VpnPlatformInterface {
public:
    enum class Prepare { Granted, Denied, Unavailable };
    Prepare prepareAnswer = Prepare::Granted;
    QStringList calls;
    QString lastConfig;

    QCoro::Task<bool> prepare() override {
        calls << "prepare";
        if (prepareAnswer == Prepare::Unavailable)
            throw VpnUnavailableException();
        co_return prepareAnswer == Prepare::Granted;
    }
    QCoro::Task<> connect(QString config, QString serverName) override {
        calls << "connect " + serverName;
        lastConfig = config;
        co_return;
    }
    QCoro::Task<> switchServer(QString config, QString serverName) override {
        calls << "switchServer " + serverName;
        lastConfig = config;
        co_return;
    }
    QCoro::Task<> disconnect() override {
        calls << "disconnect";
        co_return;
    }
    QCoro::Task<bool> isRunning() override { co_return false; }
    QCoro::Task<> setKillSwitch(bool enabled) override {
        calls << QString("setKillSwitch %1").arg(enabled);
        co_return;
    }
    QCoro::Task<> setSplitTunneling(QStringList apps) override {
        calls << "setSplitTunneling " + apps.join(',');
        co_return;
    }
    QCoro::Task<> setAutoConnect(bool, bool) override { co_return; }
    QCoro::Task<QList<VpnInstalledApp>> getInstalledApps() override { co_return {}; }
    QCoro::Task<> openVpnSettings() override { co_return; }
    QCoro::Task<> requestDisableBatteryOptimization() override { co_return; }
    QCoro::Task<bool> isIgnoringBatteryOptimizations() override { co_return true; }
};

// Timers that never run by themselves: a test fires one when it means to.
struct ManualTimers {
    struct Started {
        std::chrono::milliseconds delay;
        bool periodic;
        std::function<void()> onFire;
        QPointer<QObject> handle;
    };
    std::shared_ptr<QList<Started>> started = std::make_shared<QList<Started>>();

    ConnectionBloc::TimerFactory factory() {
        return
            [list = started](std::chrono::milliseconds delay, bool periodic, std::function<void()> onFire) {
                auto handle = std::make_unique<QObject>();
                list->append({delay, periodic, std::move(onFire), handle.get()});
                return handle;
            };
    }
};

json vlessGrant(const QString& connectionId) {
    return json{{"connectionId", connectionId.toStdString()},
                {"nodeId", "node-1"},
                {"nodeName", "Frankfurt 1"},
                {"nodeCountry", "DE"},
                {"protocol", "vless_reality"},
                {"serverAddress", "203.0.113.7"},
                {"serverPort", 443},
                {"uuid", "5b1f0c3e-0000-4000-8000-000000000001"},
                {"sni", "www.example.com"},
                {"publicKey", "pk"},
                {"shortId", "ab12"}};
}

CannedResponse answer(const json& body, int status = 200) {
    return CannedResponse{status, QByteArray::fromStdString(body.dump())};
}

json bodyOf(const RecordedRequest& request) {
    return json::parse(request.body.toStdString());
}

} // namespace

class ConnectionBlocTest : public QObject {
    Q_OBJECT
public:
    explicit ConnectionBlocTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        api_ = std::make_shared<ApiClient>(std::make_shared<SecureStorage>());
        server_.route("DELETE", "/api/v1/connections/c-1", answer(json::object()));
        server_.route("DELETE", "/api/v1/connections/3f2a9c1e-77b0", answer(json::object()));
    }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(prefsPath());
        platform_ = std::make_shared<FakePlatform>();
        timers_ = ManualTimers();
        server_.route("POST", "/api/v1/connections/connect", answer(vlessGrant("c-1")));
        mark_ = server_.requests().size();
    }

    void firstConnectSendsTheBareBodyAndReachesConnected() {
        auto bloc = makeBloc();
        QList<ConnectionState> seen;
        connect(bloc.get(), &ConnectionBloc::stateChanged, this,
                [&](const ConnectionState& s) { seen << s; });

        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(platform_->calls.size(), 4);
        QCOMPARE(platform_->calls,
                 QStringList({"prepare", "setKillSwitch 0", "setSplitTunneling ", "connect Frankfurt 1"}));
        QVERIFY(platform_->lastConfig.contains("203.0.113.7"));

        const auto deviceId = preferences_->getString(ConnectionBloc::kDeviceIdKey);
        QVERIFY(deviceId);
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(*deviceId)
                    .hasMatch());
        const auto sent = sentSinceMark();
        QCOMPARE(sent.size(), 1);
        const QByteArray expected =
            QByteArray("{\"deviceId\":\"") + deviceId->toUtf8() +
            "\",\"deviceOs\":\"linux\",\"supportedProtocols\":[\"vless_reality\",\"nembra\"]}";
        QCOMPARE(sent[0].body, expected);
        QCOMPARE(bloc->state(), ConnectionState::connecting());

        // The host reports its idle state before the tunnel comes up; that must not end the connect.
        emit platform_->statusEvent({VpnTunnelStatus::Idle});
        QCOMPARE(bloc->state(), ConnectionState::connecting());
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));
        QCOMPARE(bloc->state().connection()->status, QString("connected"));
        QCOMPARE(bloc->state().connection()->node.name(), QString("Frankfurt 1"));
        QCOMPARE(bloc->state().stats(), zeroStats);

        emit platform_->statsEvent({.upload = 1536, .download = 3'221'225'472, .latency = 42, .uptime = 7s});
        QCOMPARE(bloc->state().stats(),
                 (ConnectionStats{.upload = 1536, .download = 3'221'225'472, .latency = 42, .uptime = 7s}));
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));

        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0], ConnectionState::preparing());
        QCOMPARE(seen[1], ConnectionState::connecting());

        // The watchdog was armed at Connecting and cancelled by the connected status.
        QCOMPARE(timers_.started->first().delay, std::chrono::milliseconds(165s));
        QVERIFY(!timers_.started->first().handle);

        // The same installation keeps its identity on the next run.
        bloc.reset();
        restart();
        auto again = makeBloc();
        again->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(sentSinceMark().size(), 2);
        QCOMPARE(QString::fromStdString(bodyOf(sentSinceMark()[1])["deviceId"].get<std::string>()),
                 *deviceId);
    }

    void pickedNodeIsPinnedAcrossARestart() {
        server_.route("POST", "/api/v1/connections/connect",
                      answer(json{{"connectionId", "c-1"},
                                  {"nodeId", "node-7"},
                                  {"nodeName", ""},
                                  {"nodeCountry", "SE"},
                                  {"protocol", "nembra"},
                                  {"config", {{"json", {{"server", "198.51.100.4"}}}}}}));
        auto bloc = makeBloc();
        bloc->connectRequested("node-7", "nembra", false);
        QTRY_COMPARE(platform_->calls.size(), 4);
        QCOMPARE(platform_->calls.last(), QString("connect SE"));
        const QString expectedConfig = "{\"_kind\":\"nembra\",\"server\":\"198.51.100.4\"}";
        QCOMPARE(platform_->lastConfig, expectedConfig);
        QCOMPARE(preferences_->getString(ConnectionBloc::kPinnedNodeIdKey), QString("node-7"));
        QCOMPARE(preferences_->getString(ConnectionBloc::kPinnedProtocolKey), QString("nembra"));

        bloc.reset();
        restart();
        auto again = makeBloc();
        again->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(sentSinceMark().size(), 2);
        const json body = bodyOf(sentSinceMark()[1]);
        QVERIFY(body["preferredNodeId"] == json("node-7"));
        QVERIFY(body["preferredProtocol"] == json("nembra"));
        QStringList keys;
        for (const auto& [key, value] : body.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({"deviceId", "deviceOs", "preferredNodeId", "supportedProtocols",
                                    "preferredProtocol"}));
    }

    void autoConnectForgetsThePin_data() {
        QTest::addColumn<QString>("storedPreference");
        QTest::addColumn<QString>("sentProtocol");
        QTest::newRow("no fallback") << QString() << QString();
        QTest::newRow("fallback auto is never sent") << "auto" << QString();
        QTest::newRow("fallback protocol") << "vless_reality"
                                           << "vless_reality";
    }
    void autoConnectForgetsThePin() {
        QFETCH(QString, storedPreference);
        QFETCH(QString, sentProtocol);
        QVERIFY(preferences_->setString(ConnectionBloc::kPinnedNodeIdKey, "node-7"));
        QVERIFY(preferences_->setString(ConnectionBloc::kPinnedProtocolKey, "nembra"));
        if (!storedPreference.isNull())
            QVERIFY(preferences_->setString(ConnectionBloc::kPreferredProtocolKey, storedPreference));
        QVERIFY(preferences_->setBool(ConnectionBloc::kMultiHopKey, true));

        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, true);
        QTRY_COMPARE(platform_->calls.size(), 4);
        QVERIFY(!preferences_->contains(ConnectionBloc::kPinnedNodeIdKey));
        QVERIFY(!preferences_->contains(ConnectionBloc::kPinnedProtocolKey));
        const json body = bodyOf(sentSinceMark().first());
        QVERIFY(!body.contains("preferredNodeId"));
        QCOMPARE(body.contains("preferredProtocol"), !sentProtocol.isNull());
        if (!sentProtocol.isNull())
            QVERIFY(body["preferredProtocol"] == json(sentProtocol.toStdString()));
        QVERIFY(body["multiHop"] == json(true));
    }

    void refusedPreparationMakesNoBackendCall_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("denied") << int(FakePlatform::Prepare::Denied) << "VPN permission denied.";
        QTest::newRow("no host") << int(FakePlatform::Prepare::Unavailable)
                                 << "VPN is not available on this platform yet.";
    }
    void refusedPreparationMakesNoBackendCall() {
        QFETCH(int, answer);
        QFETCH(QString, message);
        platform_->prepareAnswer = FakePlatform::Prepare(answer);
        auto bloc = makeBloc();
        bloc->connectRequested("node-7", "nembra", false);
        QTRY_COMPARE(bloc->state(), ConnectionState::failed(message));
        QCOMPARE(platform_->calls, QStringList({"prepare"}));
        QVERIFY(sentSinceMark().isEmpty());
        QVERIFY(timers_.started->isEmpty());
    }

    void staleRecordIsClearedOnce_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorBody");
        QTest::addColumn<bool>("recovers");
        QTest::newRow("nested message") << 400
                                        << QByteArray("{\"error\":{\"message\":\"Device ALREADY connected: "
                                                      "connection 3f2a9c1e-77b0\"}}")
                                        << true;
        QTest::newRow("top-level message")
            << 400 << QByteArray("{\"message\":\"already connected to connection 3f2a9c1e-77b0\"}") << true;
        QTest::newRow("conflict is not stale")
            << 409 << QByteArray("{\"message\":\"already connected: connection 3f2a9c1e-77b0\"}") << false;
        QTest::newRow("other 400") << 400
                                   << QByteArray("{\"message\":\"device limit: connection 3f2a9c1e-77b0\"}")
                                   << false;
        QTest::newRow("id too short")
            << 400 << QByteArray("{\"message\":\"already connected: connection 3f2a\"}") << false;
    }
    void staleRecordIsClearedOnce() {
        QFETCH(int, status);
        QFETCH(QByteArray, errorBody);
        QFETCH(bool, recovers);
        auto posts = std::make_shared<std::atomic<int>>(0);
        // Every POST after the first would succeed, so a second retry would show as a third POST.
        server_.route("POST", "/api/v1/connections/connect", [=](const RecordedRequest&) {
            if ((*posts)++ == 0)
                return CannedResponse{status, errorBody};
            return answer(vlessGrant("c-1"));
        });
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        if (!recovers) {
            QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
            QCOMPARE(sentSinceMark().size(), 1);
            QVERIFY(!bloc->state().message().isEmpty());
            QVERIFY(!platform_->calls.contains("disconnect"));
            return;
        }
        QTRY_COMPARE(platform_->calls.size(), 5);
        const auto sent = sentSinceMark();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].method + " " + sent[0].path, QByteArray("POST /api/v1/connections/connect"));
        QCOMPARE(sent[1].method + " " + sent[1].path, QByteArray("DELETE /api/v1/connections/3f2a9c1e-77b0"));
        QCOMPARE(sent[2].method + " " + sent[2].path, QByteArray("POST /api/v1/connections/connect"));
        QCOMPARE(sent[2].body, sent[0].body);
        QCOMPARE(platform_->calls, QStringList({"prepare", "disconnect", "setKillSwitch 0",
                                                "setSplitTunneling ", "connect Frankfurt 1"}));
        QCOMPARE(bloc->state(), ConnectionState::connecting());
    }

    void backendErrorFailsWithItsMessage() {
        server_.route("POST", "/api/v1/connections/connect",
                      CannedResponse{503, "{\"message\":\"No servers available\"}"});
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
        QCOMPARE(bloc->state().message(),
                 ApiClient::mapError(
                     std::make_exception_ptr(HttpError(
                         HttpError::Kind::BadResponse, HttpRequest(), "x",
                         HttpResponse{.status = 503, .data = json{{"message", "No servers available"}}})))
                     .message());
    }

    void watchdogResetsAStuckConnect() {
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(platform_->calls.size(), 4);
        QCOMPARE(timers_.started->size(), 1);
        const auto watchdog = timers_.started->first();
        QCOMPARE(watchdog.delay, std::chrono::milliseconds(165s));
        QVERIFY(!watchdog.periodic);
        QVERIFY(watchdog.handle);
        watchdog.onFire();
        QTRY_COMPARE(bloc->state(), ConnectionState::failed("Connection timed out. Tap to try again."));
        QCOMPARE(platform_->calls.last(), QString("disconnect"));
        // No connection is left to report up.
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state(), ConnectionState::failed("Connection timed out. Tap to try again."));
    }

private:
    QString prefsPath() const { return dir_->filePath("preferences.json"); }
    // A new process reads the same file with a store of its own.
    void restart() { preferences_ = std::make_unique<PreferenceStore>(prefsPath()); }
    std::unique_ptr<ConnectionBloc> makeBloc() {
        return std::make_unique<ConnectionBloc>(api_, platform_, *preferences_, timers_.factory());
    }
    QList<RecordedRequest> sentSinceMark() const { return server_.requests().mid(mark_); }

    TestHttpServer& server_;
    std::shared_ptr<ApiClient> api_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakePlatform> platform_;
    ManualTimers timers_;
    qsizetype mark_ = 0;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    AppConfig config;
    config.apiBaseUrl = server.baseUrl().toString() + "/api/v1";
    config.signingSecret = kSecret;
    config.isDebug = true;
    AppConfig::initialize(config);
    ConnectionBlocTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ConnectionBlocTest.moc"
