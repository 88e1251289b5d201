// The connection controller against a recording fake of the native host and a loopback backend: what a
// connect puts on the wire, the pin across restarts, permission and availability failures, stale-record
// recovery, the native feeds that reach, keep and end Connected, the heartbeat and the watchdog fired by
// hand, switching and its restore on failure, disconnect, and the start-up reconciliation; and the failures
// the operators hear of when the user shares diagnostics.
#include "features/vpn/application/ConnectionBloc.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "ManualTimers.h"
#include "TestHttpServer.h"
#include "core/config/AppConfig.h"
#include "core/diagnostics/DiagnosticsService.h"
#include "core/diagnostics/ErrorRecords.h"
#include "core/flags/FeatureFlags.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"
#include "features/vpn/infrastructure/ConnectionRepositoryImpl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

Q_DECLARE_METATYPE(kestrow::VpnStatusEvent)
Q_DECLARE_METATYPE(kestrow::ConnectionState)
Q_DECLARE_METATYPE(kestrow::testing::CannedResponse)

using namespace kestrow;
using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Writes down the native calls that matter here, in order, and ends them as the fields below say.
// It never emits a status by itself: a finished connect leaves the controller waiting until the
// test emits statusEvent.
class FakePlatform : public VpnPlatformInterface {
public:
    enum class Prepare { Granted, Denied, Unavailable };
    // How a native call ends: done, no host at all, or the host's own error.
    enum class Outcome { Done, Unavailable, HostError };
    // The defaults let a connect go through, so a test sets just the answer it wants to go wrong,
    // before the call that reads it.
    Prepare prepareAnswer = Prepare::Granted;
    Outcome switchOutcome = Outcome::Done;
    Outcome disconnectOutcome = Outcome::Done;
    Outcome isRunningOutcome = Outcome::Done;
    bool running = false;
    // An ordinary connect adds four entries: prepare, setKillSwitch, setSplitTunneling and
    // connect. Tests wait for that size to know that the backend's grant has reached the host.
    QStringList calls;
    // Holds the configuration of the last connect or successful switch; a switch that throws
    // leaves the earlier one in place.
    QString lastConfig;

    QCoro::Task<bool> prepare() override {
        calls << "prepare";
        // Denied and Unavailable reach the caller differently: a refusal is an ordinary false, a
        // lacking host an exception. Thrown inside a coroutine, the exception surfaces where the
        // task is awaited.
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
        // Recorded before the outcome is applied, so a call that fails still shows in the list.
        // The same holds for disconnect and isRunning.
        calls << "switchServer " + serverName;
        end(switchOutcome);
        lastConfig = config;
        co_return;
    }
    QCoro::Task<> disconnect() override {
        calls << "disconnect";
        end(disconnectOutcome);
        co_return;
    }
    QCoro::Task<bool> isRunning() override {
        calls << "isRunning";
        end(isRunningOutcome);
        co_return running;
    }
    QCoro::Task<> setKillSwitch(bool enabled) override {
        // A bool is formatted as a number, hence "setKillSwitch 0" in the expected lists.
        calls << QString("setKillSwitch %1").arg(enabled);
        co_return;
    }
    QCoro::Task<> setSplitTunneling(QStringList apps) override {
        // With no apps the join is empty and the entry keeps its trailing space, which the
        // expected lists have to repeat.
        calls << "setSplitTunneling " + apps.join(',');
        co_return;
    }
    // This call and the ones below leave no entry, so the exact comparisons of calls say nothing
    // about them.
    QCoro::Task<> setAutoConnect(bool, bool) override { co_return; }
    QCoro::Task<QList<VpnInstalledApp>> getInstalledApps() override { co_return {}; }
    QCoro::Task<> openVpnSettings() override { co_return; }
    QCoro::Task<> requestDisableBatteryOptimization() override { co_return; }
    QCoro::Task<bool> isIgnoringBatteryOptimizations() override { co_return true; }
    QCoro::Task<std::optional<QString>> getDeviceId() override { co_return std::nullopt; }

private:
    // Done falls through and lets the caller go on. The other two throw different types because
    // the controller treats a missing host differently from a host that refused: a disconnect, for
    // one, goes straight to idle without a host.
    static void end(Outcome outcome) {
        if (outcome == Outcome::Unavailable)
            throw VpnUnavailableException();
        if (outcome == Outcome::HostError)
            throw std::runtime_error("host refused");
    }
};

// A complete grant in which just the connection id varies. The node name is the same in every
// grant, so after a switch the id, not the name, tells the new connection from the old.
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

// The json type here is the ordered one, so the parsed keys keep the order they had on the wire.
json bodyOf(const RecordedRequest& request) {
    return json::parse(request.body.toStdString());
}

} // namespace

class ConnectionBlocTest : public QObject {
    Q_OBJECT
public:
    // The server belongs to main and has to outlive this object, which keeps a reference to it.
    explicit ConnectionBlocTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // Runs once. These routes are not replaced by any test, unlike the ones init sets again; the
    // client and repository made here serve every test.
    void initTestCase() {
        api_ = std::make_shared<ApiClient>(std::make_shared<SecureStorage>());
        connections_ =
            std::make_shared<ConnectionRepositoryImpl>(std::make_shared<ConnectionRemoteDataSource>(api_));
        server_.route("DELETE", "/api/v1/connections/c-1", answer(json::object()));
        server_.route("DELETE", "/api/v1/connections/3f2a9c1e-77b0", answer(json::object()));
        server_.route("DELETE", "/api/v1/connections/c-2", answer(json::object()));
        server_.route("GET", "/api/v1/fence", answer(json::object()));
        server_.route("POST", "/api/v1/diagnostics/report", answer(json::object()));
    }
    // Runs before each test and each data row. It puts back the connect and heartbeat routes,
    // which earlier tests may have replaced with errors or other grants, and moves the mark past
    // the requests already received.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(prefsPath());
        platform_ = std::make_shared<FakePlatform>();
        timers_ = ManualTimers();
        server_.route("POST", "/api/v1/connections/connect", answer(vlessGrant("c-1")));
        server_.route("POST", "/api/v1/connections/c-1/heartbeat", answer(json::object()));
        server_.route("POST", "/api/v1/connections/c-2/heartbeat", answer(json::object()));
        mark_ = server_.requests().size();
        // The counter is given the address of the current store, so it has to be reset whenever
        // preferences_ is replaced, here and in restart.
        AdBlockStats::reset(preferences_.get());
    }
    // Runs after a failed test too, so the consent given by shareDiagnostics does not carry over
    // into the next one.
    void cleanup() { DiagnosticsService::configure({}); }

    void firstConnectSendsTheBareBodyAndReachesConnected() {
        auto bloc = makeBloc();
        QList<ConnectionState> seen;
        connect(bloc.get(), &ConnectionBloc::stateChanged, this,
                [&](const ConnectionState& s) { seen << s; });

        bloc->connectRequested(std::nullopt, std::nullopt, false);
        // The calls arrive through coroutines and a network round trip, so the test waits for the
        // fourth before it compares their order.
        QTRY_COMPARE(platform_->calls.size(), 4);
        QCOMPARE(platform_->calls,
                 QStringList({"prepare", "setKillSwitch 0", "setSplitTunneling ", "connect Frankfurt 1"}));
        QVERIFY(platform_->lastConfig.contains("203.0.113.7"));

        const auto deviceId = preferences_->getString(ConnectionPreferences::kDeviceIdKey);
        QVERIFY(deviceId);
        // The pattern is that of a random (version 4) UUID in lower case: the third group starts
        // with 4, and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(*deviceId)
                    .hasMatch());
        const auto sent = sentSinceMark();
        QCOMPARE(sent.size(), 1);
        // Compared as bytes, not as parsed JSON, which fixes the order of the keys and shows that
        // no preferred node, protocol or multi-hop field is sent when nothing was chosen.
        const QByteArray expected =
            QByteArray("{\"deviceId\":\"") + deviceId->toUtf8() +
            "\",\"deviceOs\":\"linux\",\"supportedProtocols\":[\"vless_reality\",\"nembra\"]}";
        QCOMPARE(sent[0].body, expected);
        QCOMPARE(bloc->state(), ConnectionState::connecting());

        // The host reports its idle state before the tunnel comes up; that must not end the connect.
        emit platform_->statusEvent({VpnTunnelStatus::Idle});
        QCOMPARE(bloc->state(), ConnectionState::connecting());
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        // Read straight after the emit, with no waiting: the controller has to change its state
        // within the signal call itself.
        QCOMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));
        QCOMPARE(bloc->state().connection()->status, QString("connected"));
        QCOMPARE(bloc->state().connection()->node.name(), QString("Frankfurt 1"));
        QCOMPARE(bloc->state().stats(), zeroStats);

        // The download figure is 3 GiB, above the 2,147,483,647 a signed 32-bit number can hold,
        // so a narrowing anywhere on the way would show.
        emit platform_->statsEvent({.upload = 1536, .download = 3'221'225'472, .latency = 42, .uptime = 7s});
        QCOMPARE(bloc->state().stats(),
                 (ConnectionStats{.upload = 1536, .download = 3'221'225'472, .latency = 42, .uptime = 7s}));
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));

        // The four are preparing, connecting, connected with zero statistics, and connected with
        // the sample. The early idle status added none.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0], ConnectionState::preparing());
        QCOMPARE(seen[1], ConnectionState::connecting());

        // The watchdog was armed at Connecting and cancelled by the connected status.
        QCOMPARE(timers_.started->first().delay, std::chrono::milliseconds(165s));
        // The list keeps an entry for a timer that was cancelled; its handle then tests false.
        QVERIFY(!timers_.started->first().handle);

        // The same installation keeps its identity on the next run.
        bloc.reset();
        restart();
        auto again = makeBloc();
        again->connectRequested(std::nullopt, std::nullopt, false);
        // The mark has not moved since init, so the first connect is request 0 and this one is
        // request 1.
        QTRY_COMPARE(sentSinceMark().size(), 2);
        QCOMPARE(QString::fromStdString(bodyOf(sentSinceMark()[1])["deviceId"].get<std::string>()),
                 *deviceId);
    }

    void pickedNodeIsPinnedAcrossARestart() {
        // The grant has an empty node name, so the country code has to serve as the server name
        // given to the host: "connect SE".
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
        // The settings nested under config and json are passed on flattened, with the protocol put
        // in front as _kind.
        const QString expectedConfig = "{\"_kind\":\"nembra\",\"server\":\"198.51.100.4\"}";
        QCOMPARE(platform_->lastConfig, expectedConfig);
        // An explicit pick stores both the node and the protocol. The second half connects without
        // naming either and expects both in the request.
        QCOMPARE(preferences_->getString(ConnectionPreferences::kPinnedNodeIdKey), QString("node-7"));
        QCOMPARE(preferences_->getString(ConnectionPreferences::kPinnedProtocolKey), QString("nembra"));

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
        // The order matters as well: the node goes before supportedProtocols, the protocol after
        // it.
        QCOMPARE(keys, QStringList({"deviceId", "deviceOs", "preferredNodeId", "supportedProtocols",
                                    "preferredProtocol"}));
    }

    void autoConnectForgetsThePin_data() {
        QTest::addColumn<QString>("storedPreference");
        QTest::addColumn<QString>("sentProtocol");
        QTest::newRow("no fallback") << QString() << QString();
        // Three cases of the stored fallback: none stored, "auto", and a real protocol. A null
        // string in the first column means that nothing is stored, in the second that the request
        // has no preferredProtocol.
        QTest::newRow("fallback auto is never sent") << "auto" << QString();
        QTest::newRow("fallback protocol") << "vless_reality"
                                           << "vless_reality";
    }
    void autoConnectForgetsThePin() {
        QFETCH(QString, storedPreference);
        QFETCH(QString, sentProtocol);
        // An earlier pick is stored first, so that its removal by the automatic connect can be
        // seen.
        QVERIFY(preferences_->setString(ConnectionPreferences::kPinnedNodeIdKey, "node-7"));
        QVERIFY(preferences_->setString(ConnectionPreferences::kPinnedProtocolKey, "nembra"));
        if (!storedPreference.isNull())
            QVERIFY(preferences_->setString(ConnectionPreferences::kPreferredProtocolKey, storedPreference));
        QVERIFY(preferences_->setBool(ConnectionPreferences::kMultiHopKey, true));

        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, true);
        QTRY_COMPARE(platform_->calls.size(), 4);
        QVERIFY(!preferences_->contains(ConnectionPreferences::kPinnedNodeIdKey));
        QVERIFY(!preferences_->contains(ConnectionPreferences::kPinnedProtocolKey));
        // The pin has to be missing from this very request, not just from the preferences
        // afterwards. In the last row the protocol sent is the fallback vless_reality, not the
        // pinned nembra.
        const json body = bodyOf(sentSinceMark().first());
        QVERIFY(!body.contains("preferredNodeId"));
        QCOMPARE(body.contains("preferredProtocol"), !sentProtocol.isNull());
        if (!sentProtocol.isNull())
            QVERIFY(body["preferredProtocol"] == json(sentProtocol.toStdString()));
        // Dropping the pin leaves other choices alone: the stored multi-hop setting still goes
        // out.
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
        // The enum travels through the data table as an int and is turned back here.
        platform_->prepareAnswer = FakePlatform::Prepare(answer);
        auto bloc = makeBloc();
        bloc->connectRequested("node-7", "nembra", false);
        QTRY_COMPARE(bloc->state(), ConnectionState::failed(message));
        QCOMPARE(platform_->calls, QStringList({"prepare"}));
        QVERIFY(sentSinceMark().isEmpty());
        // The watchdog belongs to the connecting phase, which a refused preparation never reaches,
        // so nothing is left that could fire later.
        QVERIFY(timers_.started->isEmpty());
    }

    void staleRecordIsClearedOnce_data() {
        // The rows mark out what counts as stale: status 400, the words "already connected" in
        // either case, and a long enough connection id. The message may be nested under error or
        // stand at the top level. The 13 characters of 3f2a9c1e-77b0 are enough, the four of 3f2a
        // are not.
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
        // Shared because the route keeps its handler after this function has returned, until init
        // replaces it.
        auto posts = std::make_shared<std::atomic<int>>(0);
        // Every POST after the first would succeed, so a second retry would show as a third POST.
        server_.route("POST", "/api/v1/connections/connect", [=](const RecordedRequest&) {
            // The increment yields the old value: the first POST sees 0 and gets the error, and
            // later ones get a grant.
            if ((*posts)++ == 0)
                return CannedResponse{status, errorBody};
            return answer(vlessGrant("c-1"));
        });
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        if (!recovers) {
            QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
            // One request means that neither a delete nor a second attempt followed the refusal.
            QCOMPARE(sentSinceMark().size(), 1);
            QVERIFY(!bloc->state().message().isEmpty());
            QVERIFY(!platform_->calls.contains("disconnect"));
            return;
        }
        // One call more than an ordinary connect: the recovery also tells the host to disconnect,
        // while prepare is not repeated for the second attempt.
        QTRY_COMPARE(platform_->calls.size(), 5);
        const auto sent = sentSinceMark();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].method + " " + sent[0].path, QByteArray("POST /api/v1/connections/connect"));
        QCOMPARE(sent[1].method + " " + sent[1].path, QByteArray("DELETE /api/v1/connections/3f2a9c1e-77b0"));
        QCOMPARE(sent[2].method + " " + sent[2].path, QByteArray("POST /api/v1/connections/connect"));
        // The retry repeats the first request byte for byte, device id included.
        QCOMPARE(sent[2].body, sent[0].body);
        QCOMPARE(platform_->calls, QStringList({"prepare", "disconnect", "setKillSwitch 0",
                                                "setSplitTunneling ", "connect Frankfurt 1"}));
        QCOMPARE(bloc->state(), ConnectionState::connecting());
    }

    void backendErrorFailsWithItsMessage() {
        shareDiagnostics();
        server_.route("POST", "/api/v1/connections/connect",
                      CannedResponse{503, "{\"message\":\"No servers available\"}"});
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
        // The expected text comes from the same mapping applied to an equal error, so a change of
        // wording there does not break this test.
        QCOMPARE(bloc->state().message(),
                 ApiClient::mapError(
                     std::make_exception_ptr(HttpError(
                         HttpError::Kind::BadResponse, HttpRequest(), "x",
                         HttpResponse{.status = 503, .data = json{{"message", "No servers available"}}})))
                     .message());
        // Reports are sent without anyone waiting for them; the fence makes sure they have arrived
        // before they are read.
        settle();
        // One failure yields two reports with the same context and message, one of kind
        // connect-failed and one of kind error. The context also carries the HTTP status.
        QCOMPARE(diagnosticsSent(),
                 QStringList({"connect-failed|vpn-connect http503|connect failed: " + bloc->state().message(),
                              "error|vpn-connect http503|connect failed: " + bloc->state().message()}));
    }

    void watchdogResetsAStuckConnect() {
        shareDiagnostics();
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(platform_->calls.size(), 4);
        // The watchdog is the sole timer so far; a heartbeat starts once the host reports the
        // tunnel up.
        QCOMPARE(timers_.started->size(), 1);
        const auto watchdog = timers_.started->first();
        QCOMPARE(watchdog.delay, std::chrono::milliseconds(165s));
        QVERIFY(!watchdog.periodic);
        QVERIFY(watchdog.handle);
        // Called by hand in place of waiting 165 seconds. The state is then polled.
        watchdog.onFire();
        QTRY_COMPARE(bloc->state(), ConnectionState::failed("Connection timed out. Tap to try again."));
        QCOMPARE(platform_->calls.last(), QString("disconnect"));
        // No connection is left to report up.
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state(), ConnectionState::failed("Connection timed out. Tap to try again."));
        settle();
        QCOMPARE(diagnosticsSent(),
                 QStringList({"connect-timeout|vpn-watchdog|connect watchdog timeout (no native status)",
                              "error|vpn-watchdog|connect watchdog timeout (no native status)"}));
    }

    void disconnectDuringAConnectDisarmsTheWatchdog() {
        auto bloc = makeBloc();
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(platform_->calls.size(), 4);
        const auto watchdog = timers_.started->first();
        QVERIFY(watchdog.handle);
        bloc->disconnectRequested();
        QTRY_COMPARE(platform_->calls.count("disconnect"), 1);
        // Disarmed by the request itself, before the host answers. Otherwise a watchdog left
        // running could later report a timeout for a connect the user had ended.
        QVERIFY(!watchdog.handle);
        // During a connect an idle status is ignored; after a disconnect request the same status
        // completes it.
        emit platform_->statusEvent({VpnTunnelStatus::Idle});
        QCOMPARE(bloc->state(), ConnectionState::idle());
    }

    void statisticsSamplesFeedTheBlockedAdsCounter_data() {
        QTest::addColumn<bool>("adBlocking");
        QTest::newRow("ad blocking on") << true;
        QTest::newRow("ad blocking off") << false;
    }
    void statisticsSamplesFeedTheBlockedAdsCounter() {
        QFETCH(bool, adBlocking);
        // The flags are global, so they are set before the controller is made and put back below.
        FeatureFlags::apply(json{{"adBlocking", adBlocking}});
        auto bloc = makeBloc();
        reachConnected(*bloc);
        // The counter writes to the preferences once in kTicksPerSave samples, so one sample fewer
        // would leave nothing stored even with ad blocking on.
        for (int sample = 0; sample < AdBlockStats::kTicksPerSave; ++sample)
            emit platform_->statsEvent({.upload = sample, .download = sample, .latency = 9, .uptime = 1s});
        // Put back before the checks, because a failed check returns at once and would leave the
        // flag set for later tests.
        FeatureFlags::apply(json::object());
        QCOMPARE(preferences_->getInt(AdBlockStats::kPreferenceKey).has_value(), adBlocking);
        // The samples count from zero, so the last one carries kTicksPerSave - 1. It reaches the
        // state whether or not ad blocking is on.
        QCOMPARE(bloc->state().stats().upload, AdBlockStats::kTicksPerSave - 1);
    }

    void nativeEndWhileConnectedForgetsTheRecord_data() {
        QTest::addColumn<VpnStatusEvent>("event");
        QTest::addColumn<ConnectionState>("expected");
        QTest::newRow("idle") << VpnStatusEvent{VpnTunnelStatus::Idle} << ConnectionState::idle();
        // While connected, a fall back to preparing counts as the end of the tunnel, just as idle
        // does.
        QTest::newRow("preparing") << VpnStatusEvent{VpnTunnelStatus::Preparing} << ConnectionState::idle();
        QTest::newRow("failed with text") << VpnStatusEvent{VpnTunnelStatus::Failed, QString("dns_failed")}
                                          << ConnectionState::failed("dns_failed");
        // Without a text from the host the controller supplies its own, so the failed state still
        // has a message to show.
        QTest::newRow("failed without text")
            << VpnStatusEvent{VpnTunnelStatus::Failed} << ConnectionState::failed("Tunnel error.");
    }
    void nativeEndWhileConnectedForgetsTheRecord() {
        QFETCH(VpnStatusEvent, event);
        QFETCH(ConnectionState, expected);
        auto bloc = makeBloc();
        reachConnected(*bloc);
        // The handle is kept from before the event, so it can be seen to die with the connection.
        const auto heartbeat = heartbeatTimers().first().handle;
        QVERIFY(heartbeat);
        // Earlier tests have deleted c-1 as well, so the check is for one more than now.
        const int deletes = server_.count("DELETE", "/api/v1/connections/c-1");

        emit platform_->statusEvent(event);
        QCOMPARE(bloc->state(), expected);
        QVERIFY(!heartbeat);
        // The state changes within the signal, but the delete goes over the network and has to be
        // waited for.
        QTRY_COMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletes + 1);
        // The record is gone for good: a late sample or a second end changes nothing and deletes nothing.
        emit platform_->statsEvent({.upload = 1, .download = 1, .latency = 1, .uptime = 1s});
        QCOMPARE(bloc->state(), expected);
        emit platform_->statusEvent(event);
        settle();
        QCOMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletes + 1);
    }

    // The host restores a lost tunnel by itself: meanwhile the connection shows as connecting, keeps its
    // record and heartbeat, and is connected again when the host says so.
    void aTunnelTheHostRestoresIsNotShownUpMeanwhile() {
        auto bloc = makeBloc();
        reachConnected(*bloc);
        const auto heartbeat = heartbeatTimers().first().handle;
        const int deletes = server_.count("DELETE", "/api/v1/connections/c-1");
        emit platform_->statusEvent({VpnTunnelStatus::Connecting});
        // The kind stays Connected and just the status inside the record changes. This is not
        // ConnectionState::connecting(), which belongs to a new connect or a switch.
        QCOMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        QCOMPARE(bloc->state().connection()->status, QString("connecting"));
        QVERIFY(heartbeat);
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        QCOMPARE(bloc->state().connection()->status, QString("connected"));
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));
        // A delete would be sent without waiting, so its absence means something only after the
        // fence.
        settle();
        QCOMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletes);
    }

    void heartbeatBeatsWhileConnected() {
        auto bloc = makeBloc();
        reachConnected(*bloc);
        QCOMPARE(heartbeatTimers().size(), 1);
        const auto heartbeat = heartbeatTimers().first();
        QCOMPARE(heartbeat.delay, std::chrono::milliseconds(30s));
        const QByteArray path = "/api/v1/connections/c-1/heartbeat";
        const int before = server_.count("POST", path);
        heartbeat.onFire();
        // Each beat is awaited before the next is fired, so every step of the count belongs to one
        // beat.
        QTRY_COMPARE(server_.count("POST", path), before + 1);
        heartbeat.onFire();
        QTRY_COMPARE(server_.count("POST", path), before + 2);
        // A failing heartbeat is nobody's business: the tunnel stays up.
        server_.route("POST", path, CannedResponse{500, "{}"});
        heartbeat.onFire();
        QTRY_COMPARE(server_.count("POST", path), before + 3);
        QCOMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        server_.route("POST", path, answer(json::object()));
        // A second "connected" from the host restarts the beat instead of adding one.
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        // Cancelled timers stay in the list, so two entries stand for one running heartbeat: the
        // first is dead, the last alive.
        QCOMPARE(heartbeatTimers().size(), 2);
        QVERIFY(!heartbeat.handle);
        QVERIFY(heartbeatTimers().last().handle);
    }

    void failedSwitchRestoresTheOldConnection_data() {
        QTest::addColumn<int>("backendStatus");
        QTest::addColumn<int>("switchOutcome");
        // The rows fail at different points: the first and last at the backend's answer, the
        // middle two at the host after a good grant. A backendStatus of 0 stands for a 200 answer
        // whose grant has an id and nothing else.
        QTest::newRow("backend error") << 503 << int(FakePlatform::Outcome::Done);
        QTest::newRow("host error") << 200 << int(FakePlatform::Outcome::HostError);
        QTest::newRow("no host") << 200 << int(FakePlatform::Outcome::Unavailable);
        QTest::newRow("malformed grant") << 0 << int(FakePlatform::Outcome::Done);
    }
    void failedSwitchRestoresTheOldConnection() {
        QFETCH(int, backendStatus);
        QFETCH(int, switchOutcome);
        auto bloc = makeBloc();
        reachConnected(*bloc);
        // A copy, because the state it comes from is replaced as soon as the switch begins.
        const ActiveConnection old = *bloc->state().connection();
        // Figures other than zero are needed here, or the reset to zero in the restored state
        // would not show.
        emit platform_->statsEvent({.upload = 10, .download = 20, .latency = 30, .uptime = 40s});
        QVERIFY(bloc->state().stats() != zeroStats);
        const auto heartbeat = heartbeatTimers().first().handle;

        if (backendStatus == 0)
            server_.route("POST", "/api/v1/connections/connect", answer(json{{"connectionId", "c-2"}}));
        else if (backendStatus != 200)
            server_.route("POST", "/api/v1/connections/connect",
                          CannedResponse{backendStatus, "{\"message\":\"No servers available\"}"});
        else
            server_.route("POST", "/api/v1/connections/connect", answer(vlessGrant("c-2")));
        platform_->switchOutcome = FakePlatform::Outcome(switchOutcome);
        QList<ConnectionState> seen;
        connect(bloc.get(), &ConnectionBloc::stateChanged, this,
                [&](const ConnectionState& s) { seen << s; });
        // Requests already counted since the mark are skipped below, so the comparison starts with
        // the switch itself.
        const int before = sentSinceMark().size();

        bloc->connectRequested("node-2", std::nullopt, false);
        // Connecting, then the old connection again: no failed state in between, since the old
        // tunnel is treated as still up.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen[0], ConnectionState::connecting());
        QCOMPARE(seen[1], ConnectionState::connected(old, zeroStats));
        QCOMPARE(seen[1].connection()->node.name(), QString("Frankfurt 1"));
        QVERIFY(!platform_->calls.contains("prepare"));
        QVERIFY(!platform_->calls.contains("disconnect"));
        // The old tunnel keeps its record and its heartbeat; the new grant, if any, is not deleted either.
        QVERIFY(heartbeat);
        settle();
        const auto sent = sentSinceMark().mid(before);
        // The two are the switch's POST and the fence sent by settle. A delete of either record
        // would make a third.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method + " " + sent[0].path, QByteArray("POST /api/v1/connections/connect"));
        QCOMPARE(sent[1].path, QByteArray("/api/v1/fence"));
        // The restored connection is still the one a disconnect ends.
        bloc->disconnectRequested();
        QTRY_COMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletesBefore_ + 1);
    }

    void switchMovesToTheNewConnection() {
        auto bloc = makeBloc();
        reachConnected(*bloc);
        server_.route("POST", "/api/v1/connections/connect", answer(vlessGrant("c-2")));
        bloc->connectRequested("node-2", std::nullopt, false);
        // Waiting for the host call shows that the new grant has arrived. The switch goes through
        // switchServer alone; prepare belongs to a connect from scratch.
        QTRY_VERIFY(platform_->calls.contains("switchServer Frankfurt 1"));
        QVERIFY(!platform_->calls.contains("prepare"));
        QCOMPARE(bloc->state(), ConnectionState::connecting());
        // The old record is deleted before the host has reported the new tunnel up, once its
        // switchServer call has succeeded.
        QTRY_COMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletesBefore_ + 1);
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state().connection()->id, QString("c-2"));
        QCOMPARE(heartbeatTimers().size(), 2);
        // The beat for c-1 has to stop when c-2 takes over, or the backend would go on hearing
        // about a record that was deleted.
        QVERIFY(!heartbeatTimers().first().handle);
        heartbeatTimers().last().onFire();
        // An absolute count works here because no other test fires a heartbeat for c-2.
        QTRY_COMPARE(server_.count("POST", "/api/v1/connections/c-2/heartbeat"), 1);
    }

    void disconnect_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("outcome");
        // The states seen up to the host's answer, and next to them the deletes of c-1 sent by
        // then, not counting the one that a later idle status causes.
        QTest::addColumn<QList<ConnectionState>>("states");
        QTest::addColumn<int>("deletes");
        // A host that accepts the call is expected to report idle later, so the controller stays
        // at disconnecting. The record is deleted without waiting for that.
        QTest::newRow("connected") << true << int(FakePlatform::Outcome::Done)
                                   << QList<ConnectionState>{ConnectionState::disconnecting()} << 1;
        // With no host there is nobody to report idle, so the controller goes there by itself.
        QTest::newRow("connected, no host")
            << true << int(FakePlatform::Outcome::Unavailable)
            << QList<ConnectionState>{ConnectionState::disconnecting(), ConnectionState::idle()} << 1;
        // A host error may mean that the tunnel still runs, so the record is kept and the state
        // waits for the host's status.
        QTest::newRow("connected, host error")
            << true << int(FakePlatform::Outcome::HostError)
            << QList<ConnectionState>{ConnectionState::disconnecting()} << 0;
        // From a failed connect there is no record to delete. The host is still told to
        // disconnect, and its error changes nothing.
        QTest::newRow("failed") << false << int(FakePlatform::Outcome::Done)
                                << QList<ConnectionState>{ConnectionState::idle()} << 0;
        QTest::newRow("failed, host error") << false << int(FakePlatform::Outcome::HostError)
                                            << QList<ConnectionState>{ConnectionState::idle()} << 0;
    }
    void disconnect() {
        QFETCH(bool, connected);
        QFETCH(int, outcome);
        QFETCH(QList<ConnectionState>, states);
        QFETCH(int, deletes);
        auto bloc = makeBloc();
        if (connected) {
            reachConnected(*bloc);
        } else {
            // A denied permission is the shortest way to Failed: no grant is asked for, so no
            // record exists.
            platform_->prepareAnswer = FakePlatform::Prepare::Denied;
            bloc->connectRequested(std::nullopt, std::nullopt, false);
            QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
            // reachConnected was not called on this path, so the baseline is taken here.
            deletesBefore_ = server_.count("DELETE", "/api/v1/connections/c-1");
        }
        platform_->disconnectOutcome = FakePlatform::Outcome(outcome);
        QList<ConnectionState> seen;
        connect(bloc.get(), &ConnectionBloc::stateChanged, this,
                [&](const ConnectionState& s) { seen << s; });

        bloc->disconnectRequested();
        QTRY_COMPARE(platform_->calls.count("disconnect"), 1);
        settle();
        // The complete list is compared after the fence, so an additional state would fail the
        // test as well as a missing one.
        QCOMPARE(seen, states);
        QCOMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletesBefore_ + deletes);
        if (!connected)
            return;
        // The host's idle status finishes the disconnect and deletes the record once more.
        emit platform_->statusEvent({VpnTunnelStatus::Idle});
        QCOMPARE(bloc->state(), ConnectionState::idle());
        QVERIFY(!heartbeatTimers().first().handle);
        // Applies to the rows still waiting at disconnecting. The accepted call goes from one
        // delete to two, the host error from none to one; without a host the controller was idle
        // already.
        if (states.last() == ConnectionState::disconnecting())
            QTRY_COMPARE(server_.count("DELETE", "/api/v1/connections/c-1"), deletesBefore_ + deletes + 1);
    }

    void startUpReconciliation_data() {
        QTest::addColumn<int>("tunnel");
        QTest::addColumn<CannedResponse>("active");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("adopted");
        // The tunnel has three conditions, because the question itself can fail: -1 makes
        // isRunning throw, which the controller is to treat like no tunnel.
        const int up = 1, down = 0, unknown = -1;
        const auto record = [](const json& body) { return answer(body); };
        const json full{{"id", "r-1"},
                        {"nodeId", "node-9"},
                        {"protocol", "nembra"},
                        {"status", "connected"},
                        {"startedAt", "2026-03-01T10:15:30.250Z"},
                        {"node", {{"name", "Oslo 2"}, {"country", "NO"}, {"countryName", "Norway"}}}};
        // Just an id and a status, so everything else about the adopted connection has to come
        // from defaults.
        const json bare{{"id", "r-1"}, {"status", "connecting"}};
        QTest::newRow("tunnel and record: adopted")
            << up << record(full) << QStringList{"isRunning"} << false << true;
        QTest::newRow("tunnel and connecting record without node")
            << up << record(bare) << QStringList{"isRunning"} << false << true;
        QTest::newRow("stale record") << down << record(full) << QStringList{"isRunning"} << true << false;
        QTest::newRow("unknown tunnel counts as none")
            << unknown << record(bare) << QStringList{"isRunning"} << true << false;
        // The id is a number, so there is no usable name for a delete; the controller goes to idle
        // without sending one.
        QTest::newRow("stale record without text id")
            << down << record(json{{"id", 7}, {"status", "connected"}}) << QStringList{"isRunning"} << false
            << false;
        QTest::newRow("orphaned tunnel, no record")
            << up << CannedResponse{404, "{\"message\":\"none\"}"} << QStringList{"isRunning", "disconnect"}
            << false << false;
        // A record that says disconnected is as good as none: the tunnel has no owner and is
        // stopped, and the finished record is not deleted again.
        QTest::newRow("orphaned tunnel, record ended")
            << up << record(json{{"id", "r-1"}, {"status", "disconnected"}})
            << QStringList{"isRunning", "disconnect"} << false << false;
        // The same record wrapped in an array is not accepted as a record, so the running tunnel
        // counts as orphaned.
        QTest::newRow("orphaned tunnel, body not an object")
            << up << record(json::array({full})) << QStringList{"isRunning", "disconnect"} << false << false;
        QTest::newRow("nothing anywhere")
            << down << CannedResponse{404, "{}"} << QStringList{"isRunning"} << false << false;
    }
    void startUpReconciliation() {
        QFETCH(int, tunnel);
        QFETCH(CannedResponse, active);
        QFETCH(QStringList, calls);
        QFETCH(bool, deleted);
        QFETCH(bool, adopted);
        server_.route("GET", "/api/v1/connections/active", active);
        server_.route("DELETE", "/api/v1/connections/r-1", answer(json::object()));
        platform_->running = tunnel == 1;
        platform_->isRunningOutcome =
            tunnel < 0 ? FakePlatform::Outcome::HostError : FakePlatform::Outcome::Done;
        auto bloc = makeBloc();
        // From Failed, so that even the move to Idle shows.
        platform_->prepareAnswer = FakePlatform::Prepare::Denied;
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Failed);
        // Drops the prepare used to reach Failed, so that the list holds the reconciliation's
        // calls alone.
        platform_->calls.clear();
        const int deletes = server_.count("DELETE", "/api/v1/connections/r-1");

        bloc->activeConnectionChecked();
        if (adopted)
            QTRY_COMPARE(bloc->state().kind(), ConnectionState::Kind::Connected);
        else
            QTRY_COMPARE(bloc->state(), ConnectionState::idle());
        settle();
        QCOMPARE(platform_->calls, calls);
        QCOMPARE(server_.count("DELETE", "/api/v1/connections/r-1"), deletes + (deleted ? 1 : 0));
        // Adoption alone starts no heartbeat. That waits for the host's next connected status, as
        // it does after an ordinary connect.
        QVERIFY(heartbeatTimers().isEmpty());
        if (!adopted)
            return;

        // The expectations are taken from the row's own body: with a node they are its values,
        // without one the defaults.
        const json body = json::parse(active.body.toStdString());
        const bool hasNode = body.contains("node");
        const ActiveConnection connection = *bloc->state().connection();
        QCOMPARE(bloc->state().stats(), zeroStats);
        QCOMPARE(connection.id, QString("r-1"));
        // The bare record says connecting, but a tunnel is running, so both adopted rows show
        // connected.
        QCOMPARE(connection.status, QString("connected"));
        QCOMPARE(connection.protocol, hasNode ? QString("nembra") : QString("vless_reality"));
        QCOMPARE(connection.node.id(), hasNode ? QString("node-9") : QString());
        QCOMPARE(connection.node.name(), hasNode ? QString("Oslo 2") : QString("VPN Server"));
        QCOMPARE(connection.node.country(), hasNode ? QString("NO") : QString("US"));
        QCOMPARE(connection.node.countryName(), hasNode ? QString("Norway") : QString("United States"));
        // The protocol is held twice, in the connection and in its node, and the two have to agree
        // even when both are defaults.
        QCOMPARE(connection.node.protocol(), connection.protocol);
        if (hasNode)
            QCOMPARE(connection.startedAt,
                     std::optional(QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 250), Qt::UTC)));
        else
            QVERIFY(!connection.startedAt);

        // The host's next "connected" starts the heartbeat for the adopted record; a disconnect deletes it.
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(heartbeatTimers().size(), 1);
        heartbeatTimers().first().onFire();
        QTRY_COMPARE(server_.count("POST", "/api/v1/connections/r-1/heartbeat"), 1);
        bloc->disconnectRequested();
        QTRY_COMPARE(server_.count("DELETE", "/api/v1/connections/r-1"), deletes + 1);
    }

    void reconciliationLeavesAConnectAlone_data() {
        QTest::addColumn<CannedResponse>("active");
        // Alone, either answer would make the reconciliation act, since the tunnel is reported
        // running: the first by adopting r-1, the second by stopping the tunnel.
        QTest::newRow("would adopt") << answer(json{{"id", "r-1"}, {"status", "connected"}});
        QTest::newRow("would stop the tunnel") << CannedResponse{404, "{}"};
    }
    void reconciliationLeavesAConnectAlone() {
        QFETCH(CannedResponse, active);
        server_.route("GET", "/api/v1/connections/active", active);
        platform_->running = true;
        const int checks = server_.count("GET", "/api/v1/connections/active");
        auto bloc = makeBloc();
        QList<ConnectionState> seen;
        connect(bloc.get(), &ConnectionBloc::stateChanged, this,
                [&](const ConnectionState& s) { seen << s; });

        // Has to come before the connect request: the first step, isRunning, is then taken while
        // the controller is still idle, and the connect overtakes the rest.
        bloc->activeConnectionChecked();
        // Starts while the reconciliation waits for the backend.
        bloc->connectRequested(std::nullopt, std::nullopt, false);
        QTRY_COMPARE(server_.count("GET", "/api/v1/connections/active"), checks + 1);
        // Four calls of the connect plus isRunning. A disconnect from the reconciliation would hit
        // the tunnel that is just being set up.
        QTRY_COMPARE(platform_->calls.size(), 5);
        settle();
        QCOMPARE(platform_->calls, QStringList({"isRunning", "prepare", "setKillSwitch 0",
                                                "setSplitTunneling ", "connect Frankfurt 1"}));
        // Neither a connected state for r-1 nor an idle one slipped in between.
        QCOMPARE(seen, (QList<ConnectionState>{ConnectionState::preparing(), ConnectionState::connecting()}));
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc->state().connection()->id, QString("c-1"));

        // Once connected, a reconciliation asks nothing at all.
        bloc->activeConnectionChecked();
        settle();
        // Both counts stand where they were: the second request ended before asking the host or
        // the backend.
        QCOMPARE(platform_->calls.count("isRunning"), 1);
        QCOMPARE(server_.count("GET", "/api/v1/connections/active"), checks + 1);
    }

private:
    QString prefsPath() const { return dir_->filePath("preferences.json"); }
    // A new process reads the same file with a store of its own.
    void restart() {
        preferences_ = std::make_unique<PreferenceStore>(prefsPath());
        AdBlockStats::reset(preferences_.get());
    }
    std::unique_ptr<ConnectionBloc> makeBloc() {
        // Built from the members as they are now, so a test that calls restart has to make a new
        // controller afterwards. Tests hold the controller in a local variable, which is gone
        // before init replaces the members.
        return std::make_unique<ConnectionBloc>(connections_, platform_, ConnectionPreferences(*preferences_),
                                                timers_.factory());
    }
    // Includes everything the server received, also diagnostics reports and the fence. A test that
    // compares the size does so before settle or counts the fence too.
    QList<RecordedRequest> sentSinceMark() const { return server_.requests().mid(mark_); }
    // With the user's consent, to this test's backend and a record file of the test's own.
    void shareDiagnostics() {
        DiagnosticsService::configure(
            {.consent = [] { return true; },
             .api = api_,
             .records = std::make_shared<ErrorRecords>(dir_->filePath("errors.jsonl"))});
    }
    // "kind|context|message" of each diagnostics report since the mark, sorted.
    QStringList diagnosticsSent() const {
        QStringList reports;
        for (const RecordedRequest& request : sentSinceMark()) {
            if (request.path != "/api/v1/diagnostics/report")
                continue;
            const json body = bodyOf(request);
            // A missing field becomes an empty part, so an incomplete report shows up as a
            // difference in the comparison.
            reports << QString::fromStdString(body.value("kind", "") + "|" + body.value("context", "") + "|" +
                                              body.value("message", ""));
        }
        // The reports are separate requests with no fixed order of arrival; sorting makes the
        // comparison independent of it.
        reports.sort();
        return reports;
    }
    QList<ManualTimers::Started> heartbeatTimers() const {
        QList<ManualTimers::Started> periodic;
        // Repetition is what tells a heartbeat from the one-shot watchdog. The result is in order
        // of starting and still holds cancelled ones.
        for (const auto& timer : *timers_.started)
            if (timer.periodic)
                periodic << timer;
        return periodic;
    }
    // A first connect brought up by the host: Connected with connection c-1 and its heartbeat running.
    void reachConnected(ConnectionBloc& bloc) {
        bloc.connectRequested(std::nullopt, std::nullopt, false);
        // Expects a platform with no calls recorded yet, because it waits for exactly four.
        QTRY_COMPARE(platform_->calls.size(), 4);
        emit platform_->statusEvent({VpnTunnelStatus::Connected});
        QCOMPARE(bloc.state().kind(), ConnectionState::Kind::Connected);
        QCOMPARE(bloc.state().connection()->id, QString("c-1"));
        // From here on calls, the mark and the delete count start afresh, so a test sees just what
        // it causes after the connection is up.
        platform_->calls.clear();
        mark_ = server_.requests().size();
        deletesBefore_ = server_.count("DELETE", "/api/v1/connections/c-1");
    }
    // Requests sent without waiting left before this one, so their absence afterwards means never sent.
    void settle() {
        const int before = server_.count("GET", "/api/v1/fence");
        (void)await(api_->client().get("/fence"));
        // Confirms that the fence itself arrived; if it had not, it would prove nothing about the
        // requests before it.
        QCOMPARE(server_.count("GET", "/api/v1/fence"), before + 1);
    }

    TestHttpServer& server_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<ConnectionRepository> connections_;
    // Declared before preferences_, so on destruction the store goes before the directory that
    // holds its file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakePlatform> platform_;
    ManualTimers timers_;
    // Index of the first request that belongs to the current test, or to the part of it after
    // reachConnected.
    qsizetype mark_ = 0;
    // Deletes of c-1 received when the connection came up. Set by reachConnected or by the test
    // itself, not by init, so a test that uses it needs one of the two first.
    int deletesBefore_ = 0;
};

// Written out because the test class takes the server in its constructor. The application object
// comes first, and the configuration has to point at the server before initTestCase makes the API
// client.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    ConnectionBlocTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ConnectionBlocTest.moc"
