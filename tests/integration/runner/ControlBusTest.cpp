// The client's control object on a private session bus, with the command line's client against it: the
// first claim owns the name and a second one hands its arguments over; status, connect and disconnect
// reach App's end of the control channel (here a scripted one) and come back as printed lines and exit
// statuses, App's refusals as the bus's errors; nobody owning the name, or App not answering yet, is said.
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"
#include "channel/contract/ControlChannelContract.h"
#include "control/ControlClient.h"
#include "control/ControlService.h"
#include "control/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <future>

using namespace kestrow;
using namespace kestrow::runner;
using namespace std::chrono_literals;

namespace {

namespace contract = channel::control;

// The exit code starts at -1 rather than 0, so a run that stored no status cannot pass for a
// success.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// App's end of the control channel: each status call answers the next scripted status, the last one
// again once the script is through; connect and disconnect start a script of their own.
class ScriptedApp {
public:
    // The handler captures this, so the object must stay at one address while its channel lives;
    // the fixture therefore holds it by pointer.
    explicit ScriptedApp(channel::BinaryMessenger& messenger)
        : channel_(messenger, contract::kMethodChannel) {
        channel_.setMethodCallHandler([this](const channel::MethodCall& call,
                                             const channel::MethodResult& result) {
            // The node is appended even when the call carries none, so a plain disconnect is
            // recorded as "disconnect " with its trailing space.
            calls << call.method + " " + call.arguments.toMap().value(contract::argument::kNode).toString();
            if (call.method == contract::method::kStatus) {
                // The last entry is read without being removed, so polling can go on indefinitely.
                // The script must hold at least one status: first() on an empty list is invalid.
                result.success(script.size() > 1 ? script.takeFirst() : script.first());
            } else if (call.method == contract::method::kConnect && refusal) {
                // A refused connect leaves the script as it was, so status keeps answering what it
                // did before the call.
                result.error(refusal->first, refusal->second);
            } else {
                // The script is swapped before the reply goes out, so a caller that polls as soon
                // as connect or disconnect returns already reads the new one.
                script = call.method == contract::method::kConnect ? afterConnect : afterDisconnect;
                result.success();
            }
        });
    }

    QList<QVariantMap> script{{{"state", "exposed"}}};
    // Empty by default: a test that lets connect succeed has to fill it before status is asked
    // again.
    QList<QVariantMap> afterConnect;
    QList<QVariantMap> afterDisconnect{{{"state", "disconnecting"}}, {{"state", "exposed"}}};
    std::optional<std::pair<QString, QString>> refusal;
    QStringList calls;

private:
    // Declared last so that it is destroyed first, while the script and call list its handler uses
    // still exist.
    channel::MethodChannel channel_;
};

// The uptime is in seconds: 65 is printed as 00:01:05. The node is part of the status but has no
// line in the printed output.
const QVariantMap kProtected{{"state", "protected"},
                             {"server", "Germany, Frankfurt"},
                             {"node", "de-fra-1"},
                             {"protocol", "Solvane Protocol"},
                             {"uptime", qint64(65)}};

// Runs the command as the command line does, on a connection and thread of its own, while this thread
// serves the control object.
Outcome run(const Invocation& command) {
    auto finished = std::async(std::launch::async, [command] {
        Outcome outcome;
        QTextStream out(&outcome.out);
        QTextStream err(&outcome.err);
        // A named connection is separate from sessionBus(), which the service uses, so the
        // command's calls really cross the bus. The name is released below so that the next run
        // opens a new connection.
        const QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "command line");
        // The short poll lets a scripted sequence play out in milliseconds, and both 30 s limits
        // lie inside the 60 s this thread waits.
        outcome.exitCode =
            ControlClient(bus, out, err, {.connect = 30s, .disconnect = 30s, .poll = 10ms}).run(command);
        QDBusConnection::disconnectFromBus("command line");
        return outcome;
    });
    // qWaitFor keeps this thread's event loop turning, which the service needs to answer; blocking
    // in get() straight away would leave the command without a reply. A timeout aborts the
    // process, because the destructor of a future from std::async waits for its thread and a plain
    // return would hang.
    if (!QTest::qWaitFor([&] { return finished.wait_for(0s) == std::future_status::ready; }, 60000))
        qFatal("the command never ended");
    return finished.get();
}

} // namespace

// Each test gets a new link and service that own the bus name, but no App: a test that needs one
// creates app_ itself, and one that doesn't sees a host whose App has yet to start.
class ControlBusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs inside a session bus of its own");
        // This runs before the first init(), so nobody has claimed the name yet.
        QCOMPARE(run(StatusCommand{}).exitCode, exitCode::kUsage);
        QCOMPARE(run(StatusCommand{}).err, QString("kestrow-vpn: Kestrow VPN is not running\n"));
    }

    void init() {
        link_ = std::make_unique<channel::LocalMessengerLink>();
        service_ = std::make_unique<ControlService>(link_->hostSide());
        QCOMPARE(SingleInstance::claim(service_.get(), {}).outcome, SingleInstance::Outcome::Owner);
    }

    void cleanup() {
        // The process-wide bus connection outlives each test, so the name and object path must be
        // given back for the next init() to start from an unclaimed name. The link goes last
        // because the app and the service were both built on its messengers.
        QDBusConnection::sessionBus().unregisterService("dev.kestrow.vpn");
        QDBusConnection::sessionBus().unregisterObject("/dev/kestrow/vpn");
        app_.reset();
        service_.reset();
        link_.reset();
    }

    void aSecondClaimHandsItsArgumentsOver() {
        QSignalSpy activations(service_.get(), &ControlService::activationRequested);
        ControlService second(link_->hostSide());
        // Bus names belong to a connection, and the process-wide one already owns this name, so
        // the second claimant needs its own.
        QDBusConnection otherBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second launch");
        // The claim runs on another thread because the first service receives the handed-over
        // arguments on this one, while the QTRY below turns the event loop.
        auto claimed = std::async(std::launch::async, [&] {
            return SingleInstance::claim(&second, {"--automation", "/tmp/a.sock"}, otherBus);
        });
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 1, 20000);
        QCOMPARE(activations.first().first().toStringList(), QStringList({"--automation", "/tmp/a.sock"}));
        QCOMPARE(claimed.get().outcome, SingleInstance::Outcome::HandedOver);
        QDBusConnection::disconnectFromBus("second launch");
    }

    void statusPrintsWhatAppAnswers_data() {
        QTest::addColumn<QVariantMap>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("protected")
            << kProtected
            << "state: protected\nserver: Germany, Frankfurt\nprotocol: Solvane Protocol\n"
               "uptime: 00:01:05\n"
            << 0;
        // A status with nothing but a state prints a single line, with no empty server, protocol
        // or uptime lines.
        QTest::newRow("connecting") << QVariantMap{{"state", "connecting"}} << "state: connecting\n" << 3;
    }
    void statusPrintsWhatAppAnswers() {
        QFETCH(QVariantMap, status);
        QFETCH(QString, out);
        QFETCH(int, exitCode);
        app_ = std::make_unique<ScriptedApp>(link_->appSide());
        app_->script = {status};
        const Outcome outcome = run(StatusCommand{});
        QCOMPARE(outcome.out, out);
        QCOMPARE(outcome.exitCode, exitCode);
    }

    void connectWaitsUntilTheDialSaysHowItEnded_data() {
        QTest::addColumn<QList<QVariantMap>>("afterConnect");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("err");
        const QVariantMap exposed{{"state", "exposed"}};
        const QVariantMap connecting{{"state", "connecting"}};
        // The early exposed entries stand for the time before dialling starts, so the client must
        // not take them for the end. Exposed ends the wait when it carries an error, as in
        // "refused", or follows connecting, as in "stopped on the way".
        QTest::newRow("protected after the permission step")
            << QList<QVariantMap>{exposed, exposed, connecting, connecting, kProtected} << 0
            << "uptime: 00:01:05"
            << "";
        QTest::newRow("refused") << QList<QVariantMap>{exposed,
                                                       {{"state", "exposed"},
                                                        {"error", "VPN permission denied."}}}
                                 << 1 << "state: exposed"
                                 << "kestrow-vpn: not connected: VPN permission denied.\n";
        QTest::newRow("stopped on the way")
            << QList<QVariantMap>{connecting, {{"state", "disconnecting"}}, exposed} << 1 << "state: exposed"
            << "kestrow-vpn: not connected: the connect was stopped\n";
    }
    void connectWaitsUntilTheDialSaysHowItEnded() {
        QFETCH(QList<QVariantMap>, afterConnect);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        QFETCH(QString, err);
        app_ = std::make_unique<ScriptedApp>(link_->appSide());
        app_->afterConnect = afterConnect;
        const Outcome outcome = run(ConnectCommand{"de-fra-1"});
        QCOMPARE(app_->calls.first(), QString("connect de-fra-1"));
        QCOMPARE(outcome.exitCode, exitCode);
        // The "refused" script contains no connecting state, so this line comes from the client
        // itself once the call is accepted, not from a polled status.
        QCOMPARE(outcome.out.split('\n', Qt::SkipEmptyParts).first(), QString("connecting…"));
        QCOMPARE(outcome.out.split('\n', Qt::SkipEmptyParts).last(), lastLine);
        QCOMPARE(outcome.err, err);
    }

    void disconnectWaitsForExposed() {
        app_ = std::make_unique<ScriptedApp>(link_->appSide());
        app_->script = {kProtected};
        const Outcome outcome = run(DisconnectCommand{});
        QCOMPARE(outcome.exitCode, 0);
        // The script passes through disconnecting first; that intermediate state is waited out and
        // not printed.
        QCOMPARE(outcome.out, QString("state: exposed\n"));
        QCOMPARE(app_->calls.first(), QString("disconnect "));
    }

    void appsRefusalsArriveAsBusErrors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("busError");
        QTest::newRow("unknown node") << "UNKNOWN_NODE"
                                      << "dev.kestrow.vpn.Error.UnknownNode";
        QTest::newRow("signed out") << "NOT_SIGNED_IN"
                                    << "dev.kestrow.vpn.Error.NotSignedIn";
        QTest::newRow("no catalogue") << "NODES_UNAVAILABLE"
                                      << "dev.kestrow.vpn.Error.NodesUnavailable";
        // A code without a bus error of its own falls back to Failed, while App's message still
        // arrives unchanged.
        QTest::newRow("anything else") << "INVALID_ARGS"
                                       << "dev.kestrow.vpn.Error.Failed";
    }
    void appsRefusalsArriveAsBusErrors() {
        QFETCH(QString, code);
        QFETCH(QString, busError);
        app_ = std::make_unique<ScriptedApp>(link_->appSide());
        app_->refusal = std::pair(code, QString("There is no server with the id \"x\"."));
        // From a connection of its own: the bus, not a call inside the process, carries the error.
        QDBusMessage connect = QDBusMessage::createMethodCall("dev.kestrow.vpn", "/dev/kestrow/vpn",
                                                              "dev.kestrow.vpn.Control", "Connect");
        connect << QString("x");
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "caller");
        // The QTRY and QCOMPARE macros return from the function on failure; the guard closes the
        // connection on that path too.
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus("caller"); });
        // The call has to be asynchronous: the service answers on this same thread, so a blocking
        // call would wait for a reply that could not be produced.
        QDBusPendingCall pending = caller.asyncCall(connect);
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 20000);
        QCOMPARE(pending.error().name(), busError);
        QCOMPARE(pending.error().message(), QString("There is no server with the id \"x\"."));

        const Outcome outcome = run(ConnectCommand{"x"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QString("kestrow-vpn: There is no server with the id \"x\".\n"));
        // A refused call prints no "connecting…" line, unlike an accepted connect that fails
        // later.
        QCOMPARE(outcome.out, QString());
    }

    // init() has claimed the name but no ScriptedApp exists, so the service is reachable and App
    // is not. That gives exit status 1, where an unowned name gives kUsage.
    void appNotStartedYetIsSaid() {
        const Outcome outcome = run(StatusCommand{});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QString("kestrow-vpn: Kestrow VPN is still starting\n"));
    }

private:
    // Declared first so that it is destroyed last, the same order cleanup() follows.
    std::unique_ptr<channel::LocalMessengerLink> link_;
    std::unique_ptr<ControlService> service_;
    std::unique_ptr<ScriptedApp> app_;
};

QTEST_GUILESS_MAIN(ControlBusTest)
#include "ControlBusTest.moc"
