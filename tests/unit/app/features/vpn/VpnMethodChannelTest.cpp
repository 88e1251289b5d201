// The application's VPN client against a scripted host on the other end of the channel pipe: what it
// sends, how it reads replies and events, and how the status feed heals.
#include "features/vpn/infrastructure/VpnMethodChannel.h"

#include "Await.h"
#include "channel/EventChannel.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace kestrow;
using kestrow::testing::await;

Q_DECLARE_METATYPE(QVariant)

namespace {

// The host end: records calls, answers from a table, and holds the sinks of both feeds.
class ScriptedHost {
public:
    // The three names must be the ones the client opens on the app side, or its calls and
    // subscriptions would find no handler. The handlers capture this, so the host must stay at its
    // address while they can be called.
    explicit ScriptedHost(channel::LocalMessengerLink& link)
        : methods_(link.hostSide(), "com.harbex/vpn")
        , status_(link.hostSide(), "com.harbex/vpn/events")
        , stats_(link.hostSide(), "com.harbex/vpn/stats") {
        methods_.setMethodCallHandler(
            [this](const channel::MethodCall& call, const channel::MethodResult& result) {
                calls << call;
                // The table is read when a call arrives, so a test can fill it after creating the
                // host. A method with no entry gets an empty success, which lets a test script
                // just the replies it cares about.
                result.respond(answers.value(call.method, channel::MethodSuccess{}));
            });
        status_.setStreamHandler(
            {[this](const QVariant&, const channel::EventSink& sink) -> std::optional<channel::MethodError> {
                 // statusFeedHeals waits on this count to learn that the client has subscribed,
                 // and later that it has subscribed again.
                 ++statusListens;
                 // Every new subscription replaces the stored sink, so after a reconnect events go
                 // to the current listener and not to the ended one.
                 statusSink = sink;
                 // No error means that the subscription is accepted.
                 return std::nullopt;
             },
             {}});
        stats_.setStreamHandler(
            {[this](const QVariant&, const channel::EventSink& sink) -> std::optional<channel::MethodError> {
                 statsSink = sink;
                 return std::nullopt;
             },
             {}});
    }

    QList<channel::MethodCall> calls;
    // Keyed by method name; a value is either a success or an error reply.
    QMap<QString, channel::MethodResponse> answers;
    channel::EventSink statusSink;
    channel::EventSink statsSink;
    int statusListens = 0;

private:
    channel::MethodChannel methods_;
    channel::EventChannel status_;
    channel::EventChannel stats_;
};

} // namespace

// The tests that use a channel create the link first and the client last. Locals are destroyed in
// reverse order, so the link outlives the host and client that use it.
class VpnMethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // QSignalSpy stores signal arguments as QVariant, so both event types are registered
        // before a test spies on them and reads them back with value().
        qRegisterMetaType<VpnStatusEvent>();
        qRegisterMetaType<VpnTunnelStats>();
    }

    void callsCarryTheirArguments() {
        channel::LocalMessengerLink link;
        ScriptedHost host(link);
        VpnMethodChannel vpn(link.appSide());
        // Awaiting one call before making the next fixes the order in which the host records them,
        // and the indices below depend on that.
        await(vpn.connect("{\"outbounds\":[]}", "Frankfurt"));
        await(vpn.setSplitTunneling({"firefox", "curl"}));
        await(vpn.setAutoConnect(false, true));
        await(vpn.setKillSwitch(true));
        // Exactly four also shows that creating the client, which subscribes to the feeds, sends
        // no method call of its own.
        QCOMPARE(host.calls.size(), 4);
        QCOMPARE(host.calls[0].method, QStringLiteral("connect"));
        QCOMPARE(host.calls[0].arguments.toMap(),
                 (QVariantMap{{"config", "{\"outbounds\":[]}"}, {"serverName", "Frankfurt"}}));
        QCOMPARE(host.calls[1].arguments.toMap().value("apps").toList(), (QVariantList{"firefox", "curl"}));
        // The two flags have different values on purpose, so swapping the arguments would be
        // noticed.
        QCOMPARE(host.calls[2].arguments.toMap(), (QVariantMap{{"boot", false}, {"networkChange", true}}));
        QCOMPARE(host.calls[3].arguments.toMap(), (QVariantMap{{"enabled", true}}));
    }

    void repliesAreReadAsTheHostMeansThem() {
        channel::LocalMessengerLink link;
        ScriptedHost host(link);
        VpnMethodChannel vpn(link.appSide());
        // An explicit null as a successful reply. The client must read it as false and not fail on
        // it.
        host.answers["prepare"] = channel::MethodSuccess{QVariant::fromValue(nullptr)};
        host.answers["isRunning"] = channel::MethodSuccess{true};
        // The first app has a blank label and a null icon, the second has both values, with the
        // icon sent as base64 text.
        host.answers["getInstalledApps"] = channel::MethodSuccess{QVariantList{
            QVariantMap{{"packageName", "firefox"}, {"label", "  "}, {"icon", QVariant::fromValue(nullptr)}},
            QVariantMap{{"packageName", "notes"},
                        {"label", "Notes"},
                        {"icon", QString(QByteArray("PNG").toBase64())}},
        }};
        host.answers["connect"] = channel::MethodError{"DNS_FAILED", "Could not resolve server", {}};
        QCOMPARE(await(vpn.prepare()), false);
        QCOMPARE(await(vpn.isRunning()), true);
        const auto apps = await(vpn.getInstalledApps());
        QCOMPARE(apps.size(), 2);
        // The label of two spaces counts as missing, so the package name "firefox" is shown in its
        // place.
        QCOMPARE(apps[0].label, QStringLiteral("firefox"));
        // The icon arrives as base64 and must come out as the three original bytes.
        QCOMPARE(apps[1].icon, std::optional<QByteArray>("PNG"));
        // The exception is caught by hand because both its code and its message are checked: they
        // must be the ones from the host's error reply.
        try {
            await(vpn.connect("x", "y"));
            QFAIL("an error reply must reach the caller");
        } catch (const VpnPlatformError& error) {
            QCOMPARE(error.code, QStringLiteral("DNS_FAILED"));
            QCOMPARE(error.message, QStringLiteral("Could not resolve server"));
        }
    }

    void withoutAHostEverythingIsUnavailable() {
        // No ScriptedHost is created, so nothing handles calls at the other end of the link. The
        // client must report this with its own exception type and not as a platform error.
        channel::LocalMessengerLink link;
        VpnMethodChannel vpn(link.appSide());
        QVERIFY_THROWS_EXCEPTION(VpnUnavailableException, await(vpn.prepare()));
        QVERIFY_THROWS_EXCEPTION(VpnUnavailableException, await(vpn.disconnect()));
        QCOMPARE(QString::fromUtf8(VpnUnavailableException().what()),
                 QStringLiteral("VPN is not available on this platform yet."));
    }

    // The status is stored as int to keep the column type simple. Rows with delivered set to false
    // carry a 0 that is never compared.
    void statusEvents_data() {
        QTest::addColumn<QVariant>("event");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("connected") << QVariant(QVariantMap{{"status", "connected"},
                                                           {"error", QVariant::fromValue(nullptr)}})
                                   << true << int(VpnTunnelStatus::Connected) << "";
        QTest::newRow("failed with detail")
            << QVariant(QVariantMap{{"status", "failed"}, {"error", "dns_failed"}}) << true
            << int(VpnTunnelStatus::Failed) << "dns_failed";
        // A map without a status is still delivered and reads as idle, whereas a status of the
        // wrong type, further down, drops the event.
        QTest::newRow("no status") << QVariant(QVariantMap{}) << true << int(VpnTunnelStatus::Idle) << "";
        QTest::newRow("idle") << QVariant(QVariantMap{{"status", "idle"}}) << true
                              << int(VpnTunnelStatus::Idle) << "";
        QTest::newRow("preparing") << QVariant(QVariantMap{{"status", "preparing"}}) << true
                                   << int(VpnTunnelStatus::Preparing) << "";
        QTest::newRow("connecting") << QVariant(QVariantMap{{"status", "connecting"}}) << true
                                    << int(VpnTunnelStatus::Connecting) << "";
        QTest::newRow("disconnecting") << QVariant(QVariantMap{{"status", "disconnecting"}}) << true
                                       << int(VpnTunnelStatus::Disconnecting) << "";
        // A tunnel lost on a network change shows as idle; the detail says why.
        QTest::newRow("disconnected")
            << QVariant(QVariantMap{{"status", "disconnected"}, {"error", "network_changed"}}) << true
            << int(VpnTunnelStatus::Idle) << "network_changed";
        // An unknown word falls back to idle and the event is kept. Matching is case-sensitive, so
        // "Connected" in the next row is an unknown word as well.
        QTest::newRow("unknown word")
            << QVariant(QVariantMap{{"status", "up"}}) << true << int(VpnTunnelStatus::Idle) << "";
        QTest::newRow("capital C") << QVariant(QVariantMap{{"status", "Connected"}}) << true
                                   << int(VpnTunnelStatus::Idle) << "";
        QTest::newRow("status not text") << QVariant(QVariantMap{{"status", qint64(1)}}) << false << 0 << "";
        QTest::newRow("not a map") << QVariant(QString("connected")) << false << 0 << "";
    }
    void statusEvents() {
        QFETCH(QVariant, event);
        QFETCH(bool, delivered);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Decoding is a static function, so these rows need no link, host or event loop.
        const auto decoded = VpnMethodChannel::decodeStatus(event);
        QCOMPARE(decoded.has_value(), delivered);
        // A dropped event decodes to an empty optional, which must not be dereferenced.
        if (delivered) {
            QCOMPARE(int(decoded->status), status);
            // value_or makes a missing error and an empty one look the same, so the table writes
            // "" for both.
            QCOMPARE(decoded->error.value_or(QString()), error);
        }
    }

    void statisticsEvents() {
        // Fractions are cut off and not rounded: 1.9 becomes 1 and 35.6 becomes 35. The map has no
        // duration, so that field ends up as zero seconds.
        const auto stats = VpnMethodChannel::decodeStats(
            QVariantMap{{"upload", 1.9}, {"download", qint64(2048)}, {"latency", 35.6}});
        QVERIFY(stats);
        QCOMPARE(*stats, (VpnTunnelStats{1, 2048, 35, std::chrono::seconds(0)}));
        // Numbers sent as text or as a Boolean refuse the whole event, although QVariant itself
        // could convert them.
        QVERIFY(!VpnMethodChannel::decodeStats(QVariantMap{{"upload", "1"}}));
        QVERIFY(!VpnMethodChannel::decodeStats(QVariantMap{{"upload", true}}));
        QVERIFY(!VpnMethodChannel::decodeStats(QVariantList{}));
    }

    // When the status feed ends it is listened to again half a second later; what comes in between is
    // lost, what comes after arrives. The statistics feed keeps going through errors.
    void statusFeedHeals() {
        channel::LocalMessengerLink link;
        ScriptedHost host(link);
        VpnMethodChannel vpn(link.appSide());
        // The spies are attached before the host sends anything, so no event can be missed.
        QSignalSpy statuses(&vpn, &VpnPlatformInterface::statusEvent);
        QSignalSpy stats(&vpn, &VpnPlatformInterface::statsEvent);
        // Until the host has seen the subscription its statusSink is just a default one, so the
        // test has to wait here before sending through it.
        QTRY_COMPARE(host.statusListens, 1);
        host.statusSink.success(QVariantMap{{"status", "connecting"}});
        QTRY_COMPARE(statuses.size(), 1);

        host.statusSink.endOfStream();
        // The limit is four times the half-second pause, which leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(host.statusListens, 2, 2000);
        // This sink was stored by the second subscription, so the event shows that the renewed
        // feed really delivers.
        host.statusSink.success(QVariantMap{{"status", "connected"}});
        QTRY_COMPARE(statuses.size(), 2);
        QCOMPARE(statuses[1][0].value<VpnStatusEvent>().status, VpnTunnelStatus::Connected);

        // The error and the value go through the same sink. A count of one afterwards means that
        // the error produced no statsEvent and did not stop the feed.
        host.statsSink.error("OOPS", "statistics hiccup");
        host.statsSink.success(QVariantMap{{"upload", qint64(10)}});
        QTRY_COMPARE(stats.size(), 1);
        QCOMPARE(stats[0][0].value<VpnTunnelStats>().upload, 10);
    }
};

QTEST_GUILESS_MAIN(VpnMethodChannelTest)
#include "VpnMethodChannelTest.moc"
