// The push bridge's rules without a desktop: which notifications count as remote, how their data is
// turned into text, and the channel "com.harbex/push" as App sees it.
#include "AppDelegate.h"

#include "ChannelValues.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace kestrow::channel;
using namespace kestrow::runner;
using kestrow::testing::sameValue;

namespace {

// Stands in for the desktop's notification service: shows by recording, answers reachability as told.
class FakeNotificationCenter : public NotificationCenter {
public:
    bool reachable = true;
    QList<Notification> shown;

    void show(const Notification& notification) override { shown.append(notification); }
    // The answer is queued rather than given inside the call, so done runs only once the event
    // loop turns and after checkReachable has returned. A caller that expects an immediate answer
    // would fail here.
    void checkReachable(std::function<void(bool)> done) override {
        // The value of reachable is copied when the check is asked for, so changing it later does
        // not alter an answer already on its way. Passing this as the context makes Qt drop the
        // queued call if the center is destroyed first.
        QMetaObject::invokeMethod(
            this, [done, r = reachable] { done(r); }, Qt::QueuedConnection);
    }
    void tap(const UserInfo& userInfo) { emit activated(userInfo); }
};

// Entries keep the order they are written in and their keys stay variants, so a test can build
// keys that a QVariantMap could not hold, such as a number, raw bytes or null.
UserInfo info(std::initializer_list<std::pair<QVariant, QVariant>> entries) {
    UserInfo result;
    for (const auto& [key, value] : entries)
        result.append(UserInfoEntry{key, value});
    return result;
}

// Gives a variant holding a QString. The type matters for keys: the same letters in a QByteArray
// are expected not to count as text.
QVariant text(const char* s) {
    return QString::fromUtf8(s);
}

// What App receives for a call it makes, waiting a bounded time for the reply.
std::optional<MethodResponse> callHost(MethodChannel& app, const QString& method) {
    // Stays empty if no reply comes before the wait runs out, which lets callers tell silence from
    // a reply that carries null.
    std::optional<MethodResponse> response;
    app.invokeMethod(method, {}, [&](const MethodResponse& r) { response = r; });
    (void)QTest::qWaitFor([&] { return response.has_value(); });
    return response;
}

// False for a missing reply and for any response other than success, so one check covers both the
// kind of response and its value.
bool isSuccessWith(const std::optional<MethodResponse>& response, const QVariant& expected) {
    const auto* success = response ? std::get_if<MethodSuccess>(&*response) : nullptr;
    return success && sameValue(success->value, expected);
}

// App's end of the push channel, recording the calls the host makes to it.
struct AppSide {
    explicit AppSide(LocalMessengerLink& link)
        : channel(link.appSide(), kPushChannel) {
        // The handler keeps a pointer to this object, so an AppSide has to stay where it was built
        // for as long as calls can arrive.
        channel.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            calls.append(call);
            result.success();
        });
    }
    MethodChannel channel;
    QList<MethodCall> calls;
};

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT
private slots:
    // The rows pin the rule from both sides: a text key "aps" is required, and either "payload" or
    // "presentAlert" beside it makes the notification local.
    void isRemote_data() {
        QTest::addColumn<UserInfo>("userInfo");
        QTest::addColumn<bool>("remote");
        const QVariantMap aps{{"alert", "Hi"}};
        QTest::newRow("aps alone") << info({{text("aps"), aps}, {text("k"), text("v")}}) << true;
        QTest::newRow("aps with payload: local")
            << info({{text("aps"), aps}, {text("payload"), text("x")}}) << false;
        QTest::newRow("aps with presentAlert: local")
            << info({{text("aps"), aps}, {text("presentAlert"), true}}) << false;
        QTest::newRow("no aps") << info({{text("k"), text("v")}}) << false;
        // The letters match but the key is bytes, so it must not be taken for the text key.
        QTest::newRow("aps as a non-text key") << info({{QByteArray("aps"), aps}}) << false;
        QTest::newRow("empty") << UserInfo{} << false;
    }
    void isRemote() {
        QFETCH(UserInfo, userInfo);
        QFETCH(bool, remote);
        QCOMPARE(AppDelegate::isRemote(userInfo), remote);
    }

    // Each expected value is text. A top-level text passes through unchanged, a scalar becomes its
    // literal, and a list or map becomes compact JSON.
    void dataMap_data() {
        QTest::addColumn<UserInfo>("userInfo");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("aps dropped") << info({{text("aps"), QVariantMap{{"badge", 1}}},
                                              {text("t"), text("x")}})
                                     << QVariantMap{{"t", "x"}};
        QTest::newRow("non-text keys dropped") << info({{7, text("int key")},
                                                        {QByteArray("raw"), text("bytes key")},
                                                        {QVariant(), text("null key")},
                                                        {text("k"), text("v")}})
                                               << QVariantMap{{"k", "v"}};
        QTest::newRow("text stays as it is")
            << info({{text("t"), text("say \"hi\"\n")}}) << QVariantMap{{"t", "say \"hi\"\n"}};
        // Whole numbers and doubles stay distinct: qint64 443 gives "443" while 443.0 gives
        // "443.0". The value -9007199254740993 lies just beyond the range where a double holds
        // every integer, so a detour through double would change its last digit. NaN and infinity
        // have no JSON form and become "null", as a null variant does.
        QTest::newRow("scalars") << info({{text("b"), true},
                                          {text("i"), qint64(443)},
                                          {text("f"), 443.0},
                                          {text("d"), 0.1},
                                          {text("big"), 1e21},
                                          {text("neg"), qint64(-9007199254740993)},
                                          {text("nan"), std::nan("")},
                                          {text("inf"), std::numeric_limits<double>::infinity()},
                                          {text("n"), QVariant()}})
                                 << QVariantMap{
                                        {"b", "true"},   {"i", "443"},     {"f", "443.0"},
                                        {"d", "0.1"},    {"big", "1e+21"}, {"neg", "-9007199254740993"},
                                        {"nan", "null"}, {"inf", "null"},  {"n", "null"}};
        QTest::newRow("nested map: keys sorted, texts quoted")
            << info({{text("m"), QVariantMap{{"z", qint64(1)},
                                             {"a", QVariantList{true, text("x\"y\\"), 2.5, QVariant()}},
                                             {"c", QVariantMap{}}}}})
            << QVariantMap{{"m", "{\"a\":[true,\"x\\\"y\\\\\",2.5,null],\"c\":{},\"z\":1}"}};
        // The tab becomes the two characters \t here, while the newline in the top-level text row
        // above stays a real newline.
        QTest::newRow("nested list") << info({{text("l"),
                                               QVariantList{text("a"), QVariantMap{{"k", text("tab\there")}},
                                                            QVariantList{}}}})
                                     << QVariantMap{{"l", "[\"a\",{\"k\":\"tab\\there\"},[]]"}};
        QTest::newRow("control character escaped inside a structure")
            << info({{text("l"), QVariantList{QString(QChar(0x01))}}}) << QVariantMap{{"l", "[\"\\u0001\"]"}};
    }
    void dataMap() {
        QFETCH(UserInfo, userInfo);
        QFETCH(QVariantMap, expected);
        QVERIFY(sameValue(AppDelegate::dataMap(userInfo), expected));
    }

    // Both taps come before setupPush, so the delegate has to hold on to them itself. The expected
    // answer has only "payload", which shows that a held tap also loses its "aps" entry, and that
    // a tap is delivered even when its payload would make it local for isRemote.
    void tapBeforeSetupIsCollectedOnce() {
        LocalMessengerLink link;
        FakeNotificationCenter center;
        AppDelegate delegate(center, [](const QString&) {});
        center.tap(info({{text("payload"), text("first")}}));
        // A later tap replaces an earlier one.
        center.tap(info({{text("payload"), text("second")}, {text("aps"), QVariantMap{}}}));

        delegate.setupPush(link.hostSide());
        MethodChannel app(link.appSide(), kPushChannel);
        QVERIFY(isSuccessWith(callHost(app, "getInitialNotification"), QVariantMap{{"payload", "second"}}));
        // The first call took the stored tap, so the second succeeds with null instead of
        // repeating it.
        QVERIFY(isSuccessWith(callHost(app, "getInitialNotification"), QVariant()));
    }

    // An optional that holds a null QVariant means success with no value, which is different from
    // the empty optional in the last row.
    void replies_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<std::optional<QVariant>>("expected"); // none: not implemented
        QTest::newRow("token: none on Linux") << "getApnsToken" << true << std::optional(QVariant());
        QTest::newRow("no tap pending") << "getInitialNotification" << true << std::optional(QVariant());
        QTest::newRow("permission: service answers")
            << "requestPermissionAndRegister" << true << std::optional(QVariant(true));
        QTest::newRow("permission: service missing")
            << "requestPermissionAndRegister" << false << std::optional(QVariant(false));
        QTest::newRow("unknown method") << "setBadge" << true << std::optional<QVariant>();
    }
    void replies() {
        QFETCH(QString, method);
        QFETCH(bool, reachable);
        QFETCH(std::optional<QVariant>, expected);
        LocalMessengerLink link;
        FakeNotificationCenter center;
        // Has to be set before the call, because the fake copies it at the moment it is asked.
        center.reachable = reachable;
        AppDelegate delegate(center, [](const QString&) {});
        delegate.setupPush(link.hostSide());
        MethodChannel app(link.appSide(), kPushChannel);

        const auto response = callHost(app, method);
        // Stops the test when no reply came, since the last branch below dereferences the
        // response.
        QVERIFY(response);
        if (expected)
            QVERIFY(isSuccessWith(response, *expected));
        else
            QVERIFY(std::holds_alternative<MethodNotImplemented>(*response));
    }

    // Three events lead to only two calls: the local notification is shown but not sent on, the
    // remote one is shown and sent as onMessage, and the tap arrives as onNotificationTap.
    void callsToAppAfterSetup() {
        LocalMessengerLink link;
        AppSide app(link);
        FakeNotificationCenter center;
        AppDelegate delegate(center, [](const QString&) {});
        delegate.setupPush(link.hostSide());

        const QVariantMap aps{{"alert", "Hello"}};
        delegate.willPresent(
            {"Local", "shown only", info({{text("aps"), aps}, {text("payload"), text("p")}})});
        delegate.willPresent({"Remote", "sent on", info({{text("aps"), aps}, {text("id"), qint64(5)}})});
        center.tap(info({{text("id"), qint64(5)}, {text("tags"), QVariantList{text("a")}}}));

        // Waits until both calls have arrived, so the indexes below are in range. Their order is
        // checked too: the message comes before the tap.
        QTRY_COMPARE(app.calls.size(), 2);
        QCOMPARE(app.calls[0].method, "onMessage");
        QVERIFY(sameValue(app.calls[0].arguments, QVariantMap{{"id", "5"}}));
        QCOMPARE(app.calls[1].method, "onNotificationTap");
        QVERIFY(sameValue(app.calls[1].arguments, QVariantMap{{"id", "5"}, {"tags", "[\"a\"]"}}));
        // Showing does not depend on being remote, so both notifications are here.
        QCOMPARE(center.shown.size(), 2);

        // Taps after set-up go straight to App; nothing is left for the initial-notification call.
        QVERIFY(isSuccessWith(callHost(app.channel, "getInitialNotification"), QVariant()));
    }

    // The bytes 00 AB CD 7F must become "00abcd7f": lower case, two digits a byte, with the
    // leading zero byte kept. App gets the same text twice, pushed through onToken and later on
    // request through getApnsToken.
    void deviceTokenIsHexAndLogged() {
        LocalMessengerLink link;
        AppSide app(link);
        FakeNotificationCenter center;
        QStringList log;
        AppDelegate delegate(center, [&](const QString& line) { log.append(line); });
        delegate.setupPush(link.hostSide());

        delegate.deviceTokenReceived(QByteArray::fromHex("00ABcd7F"));
        QTRY_COMPARE(app.calls.size(), 1);
        QCOMPARE(app.calls[0].method, "onToken");
        QVERIFY(sameValue(app.calls[0].arguments, text("00abcd7f")));
        QVERIFY(isSuccessWith(callHost(app.channel, "getApnsToken"), text("00abcd7f")));
        delegate.remoteRegistrationFailed("no network");
        // The whole log is compared, so an extra line fails the test as well. The first line gives
        // the token's length and not the token itself.
        QCOMPARE(log, QStringList({"KTVPN-PUSH: APNs token registered (4 bytes)",
                                   "KTVPN-PUSH: APNs registration failed: no network"}));
    }
};

// The channel and the queued replies need an event loop but no display, so a core application is
// enough.
QTEST_GUILESS_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
