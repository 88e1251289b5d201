// The push bridge against a notification service on a private session bus. The service is a fake this
// test registers itself, on a bus connection of its own, so the bridge talks to it as to any desktop's.
#include "AppDelegate.h"
#include "ChannelValues.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"
#include "platform/linux/DbusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow::channel;
using namespace kestrow::runner;
using kestrow::testing::sameValue;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A separate client of the session bus, as another program would be.
class BusClient {
public:
    BusClient()
        : name_(QStringLiteral("push-bridge-test-%1").arg(++counter_))
        , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}
    ~BusClient() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& connection() { return connection_; }

    void emitSignal(const QString& member, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, member);
        signal.setArguments(arguments);
        QVERIFY(connection_.send(signal));
        // A round trip to the bus daemon: once it answers, the signal has been routed, so anything sent
        // after this reaches other clients after it.
        QVERIFY(connection_.interface()->isServiceRegistered(kService).isValid());
    }

private:
    static inline int counter_ = 0;
    QString name_;
    QDBusConnection connection_;
};

// The notification service: records what it is asked to show and numbers notifications from 1.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QStringList actions;
    };
    QList<Shown> shown;

    FakeNotificationService() {
        QVERIFY(bus_.connection().registerObject(kPath, this, QDBusConnection::ExportAllSlots));
        QVERIFY(bus_.connection().registerService(kService));
    }
    ~FakeNotificationService() override { bus_.connection().unregisterService(kService); }

    void tap(uint id, const QString& action = QStringLiteral("default")) {
        bus_.emitSignal(QStringLiteral("ActionInvoked"), {id, action});
    }
    void close(uint id) { bus_.emitSignal(QStringLiteral("NotificationClosed"), {id, uint(2)}); }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& actions, const QVariantMap&, int) {
        shown.append({summary, actions});
        return uint(shown.size());
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint) {}

private:
    BusClient bus_;
};

UserInfo info(std::initializer_list<std::pair<QString, QVariant>> entries) {
    UserInfo result;
    for (const auto& [key, value] : entries)
        result.append(UserInfoEntry{key, value});
    return result;
}

std::optional<MethodResponse> callHost(MethodChannel& app, const QString& method) {
    std::optional<MethodResponse> response;
    app.invokeMethod(method, {}, [&](const MethodResponse& r) { response = r; });
    (void)QTest::qWaitFor([&] { return response.has_value(); });
    return response;
}

bool isSuccessWith(const std::optional<MethodResponse>& response, const QVariant& expected) {
    const auto* success = response ? std::get_if<MethodSuccess>(&*response) : nullptr;
    return success && sameValue(success->value, expected);
}

// The bridge as the process builds it: service client, delegate, and App's end of the channel.
struct Bridge {
    Bridge()
        : delegate(center, [](const QString&) {}) {
        app.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            calls.append(call);
            result.success();
        });
    }
    // Shows a notification and waits until the service's id for it is known.
    void show(const QString& title, const UserInfo& userInfo) {
        const qsizetype before = center.keptCount();
        delegate.willPresent({title, QStringLiteral("body"), userInfo});
        QTRY_COMPARE(center.keptCount(), before + 1);
    }

    // The messenger outlives the delegate, whose channel lets go of its name on the way out.
    LocalMessengerLink link;
    DbusNotificationCenter center;
    AppDelegate delegate;
    MethodChannel app{link.appSide(), kPushChannel};
    QList<MethodCall> calls;
    QSignalSpy taps{&center, &NotificationCenter::activated};
};

QVariant tapData(const QSignalSpy& taps, int i) {
    return AppDelegate::dataMap(taps.at(i).at(0).value<UserInfo>());
}

} // namespace

class PushBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void permission_data() {
        QTest::addColumn<bool>("serviceRunning");
        QTest::newRow("service answers") << true;
        QTest::newRow("no service on the bus") << false;
    }
    void permission() {
        QFETCH(bool, serviceRunning);
        std::optional<FakeNotificationService> service;
        if (serviceRunning)
            service.emplace();
        Bridge bridge;
        bridge.delegate.setupPush(bridge.link.hostSide());
        QVERIFY(isSuccessWith(callHost(bridge.app, "requestPermissionAndRegister"), serviceRunning));
        QVERIFY(isSuccessWith(callHost(bridge.app, "getApnsToken"), QVariant()));
    }

    void tapBeforeWindowWakesIsDeliveredOnce() {
        FakeNotificationService service;
        Bridge bridge;
        bridge.show("Connected", info({{"payload", "open:home"}, {"presentAlert", true}}));
        QCOMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown[0].summary, "Connected");
        QCOMPARE(service.shown[0].actions, QStringList({"default", "Open"}));

        service.tap(1);
        QTRY_COMPARE(bridge.taps.size(), 1);
        bridge.delegate.setupPush(bridge.link.hostSide());
        QVERIFY(isSuccessWith(callHost(bridge.app, "getInitialNotification"),
                              QVariantMap{{"payload", "open:home"}, {"presentAlert", "true"}}));
        QVERIFY(isSuccessWith(callHost(bridge.app, "getInitialNotification"), QVariant()));
        QVERIFY(bridge.calls.isEmpty());
    }

    void tapAfterWindowWakesIsSentWithNestedValuesAsText() {
        FakeNotificationService service;
        Bridge bridge;
        bridge.delegate.setupPush(bridge.link.hostSide());
        const QVariantMap meta{{"server", "de-1"}, {"ports", QVariantList{qint64(443), 8443.0}}};
        bridge.show("Offer",
                    info({{"payload", "offer"}, {"meta", meta}, {"aps", QVariantMap{{"badge", 1}}}}));

        service.tap(1);
        QTRY_COMPARE(bridge.calls.size(), 1);
        // Carrying "payload", the notification is a local one: shown, never sent as "onMessage".
        QCOMPARE(bridge.calls[0].method, "onNotificationTap");
        QVERIFY(sameValue(
            bridge.calls[0].arguments,
            QVariantMap{{"payload", "offer"}, {"meta", "{\"ports\":[443,8443.0],\"server\":\"de-1\"}"}}));
    }

    void onlyTheServiceTapsOnlyOurOpenNotifications() {
        FakeNotificationService service;
        Bridge bridge;
        bridge.show("A", info({{"n", "a"}}));
        bridge.show("B", info({{"n", "b"}}));
        bridge.show("C", info({{"n", "c"}}));

        BusClient impostor;
        impostor.emitSignal(QStringLiteral("ActionInvoked"), {uint(1), QStringLiteral("default")});
        service.tap(99);                          // some other application's notification
        service.tap(1, QStringLiteral("snooze")); // an action other than opening it
        service.close(2);
        QTRY_COMPARE(bridge.center.keptCount(), 2);
        service.tap(2); // closed: its data is gone
        service.tap(3);
        QTRY_COMPARE(bridge.taps.size(), 1);
        QVERIFY(sameValue(tapData(bridge.taps, 0), QVariantMap{{"n", "c"}}));
    }

    void newServiceOwnerInheritsNoIds() {
        Bridge bridge;
        {
            FakeNotificationService first;
            bridge.show("A", info({{"n", "a"}}));
        }
        FakeNotificationService second;
        QTRY_COMPARE(bridge.center.keptCount(), 0);
        bridge.show("B", info({{"n", "b"}}));
        second.tap(1);
        QTRY_COMPARE(bridge.taps.size(), 1);
        QVERIFY(sameValue(tapData(bridge.taps, 0), QVariantMap{{"n", "b"}}));
    }
};

QTEST_GUILESS_MAIN(PushBridgeTest)
#include "PushBridgeTest.moc"
