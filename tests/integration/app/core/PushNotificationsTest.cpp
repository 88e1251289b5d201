// The application's side of the push bridge against a host end of the in-process channel: which page a
// launch notification, a host tap and a tap on one of the application's own notifications open, when the
// chat is told to fetch again, how the token is asked for and when a new token makes the device register
// again.
#include "core/notifications/PushNotifications.h"

#include "Await.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::channel;
using namespace kestrow::testing;

namespace {

// The host's end: answers the application's calls from a table and counts them.
struct Host {
    // Declared before the channel, which is built from this link's host side.
    LocalMessengerLink link;
    MethodChannel channel{link.hostSide(), PushNotifications::kChannel};
    // A method that isn't in the table is still answered with success, but with an invalid
    // QVariant; tests use this for a host that has nothing to say.
    QVariantMap answers;
    QMap<QString, int> calls;

    Host() {
        // The handler keeps a pointer to this Host, so a Host must stay where it was made.
        channel.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            ++calls[call.method];
            result.success(answers.value(call.method));
        });
    }
};

// The application's side with its navigation, registrations and pauses recorded.
struct App {
    QStringList opened;
    // How many navigations fail before the first screen is up.
    int notReadyFor = 0;
    int registrations = 0;
    QList<std::chrono::milliseconds> pauses;
    // Declared last, so the lists and counters its callbacks write to exist before it is built and
    // are destroyed after it.
    PushNotifications push;

    // The push object uses the host's link, so tests declare the Host first and it outlives the
    // App.
    explicit App(Host& host)
        : push(host.link.appSide(), {.openPage =
                                         [this](const QString& location) {
                                             // A refused navigation uses up one of the failures
                                             // and isn't recorded in opened. The false tells the
                                             // caller that the page could not be shown.
                                             if (notReadyFor > 0) {
                                                 --notReadyFor;
                                                 return false;
                                             }
                                             opened << location;
                                             return true;
                                         },
                                     .registerDevice = [this]() -> QCoro::Task<> {
                                         ++registrations;
                                         co_return;
                                     },
                                     .pause = [this](std::chrono::milliseconds delay) -> QCoro::Task<> {
                                         // The delay is noted and the coroutine finishes at once,
                                         // so twenty retries take no real time.
                                         pauses << delay;
                                         co_return;
                                     }}) {}
};

// Lets calls crossing the in-process channel arrive.
void settle() {
    // A fixed number of rounds, not a wait for some condition, so it also serves the checks that
    // nothing has happened.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Without a conversation the key is absent, not empty, and the page opened is plain /support.
QVariantMap chat(std::optional<QString> conversation = std::nullopt) {
    QVariantMap payload{{"type", "chat"}};
    if (conversation)
        payload.insert("conversationId", *conversation);
    return payload;
}

} // namespace

class PushNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    // Twenty refusals use up twenty pauses and the 21st attempt opens the page. A host that stays
    // unready gets the same twenty pauses, after which the notification is given up and nothing
    // opens.
    void aLaunchNotificationOpensTheChatOnceTheFirstScreenIsUp_data() {
        QTest::addColumn<int>("notReadyFor");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("pauses");
        QTest::newRow("ready at once") << 0 << QStringList({"/support?c=c-42"}) << 0;
        QTest::newRow("ready at the last retry") << 20 << QStringList({"/support?c=c-42"}) << 20;
        QTest::newRow("never ready") << 1000 << QStringList() << 20;
    }
    void aLaunchNotificationOpensTheChatOnceTheFirstScreenIsUp() {
        QFETCH(int, notReadyFor);
        QFETCH(QStringList, opened);
        QFETCH(int, pauses);
        Host host;
        host.answers.insert("getInitialNotification", chat("c-42"));
        App app(host);
        // Set before init(), which is what fetches the launch notification and tries to open its
        // page.
        app.notReadyFor = notReadyFor;
        QSignalSpy refreshed(&app.push, &PushNotifications::chatRefreshChanged);
        await(app.push.init());
        settle();
        QCOMPARE(app.opened, opened);
        QCOMPARE(app.pauses.size(), pauses);
        QVERIFY(std::all_of(app.pauses.begin(), app.pauses.end(),
                            [](auto pause) { return pause == PushNotifications::kRetryDelay; }));
        // The chat is told to fetch again when its page has opened; a launch that is given up
        // announces nothing.
        QCOMPARE(refreshed.size(), app.opened.size());
    }

    void withoutALaunchNotificationNothingOpens() {
        Host host;
        App app(host);
        await(app.push.init());
        settle();
        // The host was asked once and had nothing, so the empty list below is not due to a
        // question left out.
        QCOMPARE(host.calls.value("getInitialNotification"), 1);
        QVERIFY(app.opened.isEmpty());
    }

    void theHostsCalls() {
        Host host;
        App app(host);
        await(app.push.init());
        // Exactly one failure: a second attempt would succeed and show up in opened, so an empty
        // list proves there was none.
        app.notReadyFor = 1;
        // A tap from the host is not retried.
        host.channel.invokeMethod("onNotificationTap", chat());
        settle();
        QVERIFY(app.opened.isEmpty());
        host.channel.invokeMethod("onNotificationTap", chat());
        host.channel.invokeMethod("onNotificationTap", QVariantMap{{"type", "promo"}});
        settle();
        QCOMPARE(app.opened, QStringList({"/support"}));
        // The refused tap and the "promo" tap added nothing; the count comes from the one tap that
        // opened the page.
        QCOMPARE(app.push.chatRefresh(), 1);

        host.channel.invokeMethod("onMessage", chat("c-1"));
        host.channel.invokeMethod("onMessage", QVariantMap{{"type", "news"}});
        settle();
        // The chat message raises the count from 1 to 2 and the "news" message leaves it. Neither
        // opens a page, unlike a tap.
        QCOMPARE(app.push.chatRefresh(), 2);
        QCOMPARE(app.opened.size(), 1);
    }

    // The conversation is what follows the last colon, so "chat:x:c-8" gives c-8. It is escaped
    // for the query: an unescaped "&" in "a&b" would end the value after "a". Payloads that aren't
    // about the chat open nothing here.
    void localTaps_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("chat") << "chat" << QStringList({"/support"});
        QTest::newRow("chat with its conversation") << "chat:c-7" << QStringList({"/support?c=c-7"});
        QTest::newRow("the last colon counts") << "chat:x:c-8" << QStringList({"/support?c=c-8"});
        QTest::newRow("an id that needs escaping") << "chat:a&b" << QStringList({"/support?c=a%26b"});
        QTest::newRow("verification reminder") << "verify_email" << QStringList();
        QTest::newRow("nothing") << "" << QStringList();
    }
    void localTaps() {
        QFETCH(QString, payload);
        QFETCH(QStringList, opened);
        Host host;
        App app(host);
        app.push.handleLocalTap(payload);
        settle();
        QCOMPARE(app.opened, opened);
        QVERIFY(app.pauses.isEmpty());
    }

    void aNewTokenRegistersTheDeviceAgain() {
        Host host;
        App app(host);
        await(app.push.init());
        host.channel.invokeMethod("onToken", "ab12");
        settle();
        QCOMPARE(app.registrations, 1);
        QCOMPARE(await(app.push.getApnsToken()), std::optional<QString>("ab12"));
        // The token announced by the host is kept, so asking for it makes no call to the host.
        QCOMPARE(host.calls.value("getApnsToken"), 0);

        // The same token again is no news, so the device isn't registered a second time.
        host.channel.invokeMethod("onToken", "ab12");
        settle();
        QCOMPARE(app.registrations, 1);

        // An empty token clears the one kept without registering, so the host is asked again.
        host.channel.invokeMethod("onToken", "");
        settle();
        QCOMPARE(app.registrations, 1);
        host.answers.insert("getApnsToken", "cd34");
        QCOMPARE(await(app.push.getApnsToken()), std::optional<QString>("cd34"));
        QCOMPARE(host.calls.value("getApnsToken"), 1);
    }

    // The table has no token, so every attempt comes back empty. Pauses fall between attempts and
    // not after the last, which makes one fewer than the attempts.
    void aHostWithoutATokenIsAskedSixTimes() {
        Host host;
        App app(host);
        QCOMPARE(await(app.push.getApnsToken()), std::nullopt);
        QCOMPARE(host.calls.value("getApnsToken"), PushNotifications::kTokenAttempts);
        // Parentheses, not braces, build a list of that many equal delays.
        QCOMPARE(app.pauses, QList<std::chrono::milliseconds>(PushNotifications::kTokenAttempts - 1,
                                                              PushNotifications::kTokenDelay));
    }

    void permissionIsWhatTheHostSays_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << QVariant(true) << true;
        QTest::newRow("refused") << QVariant(false) << false;
        // An invalid answer counts as a refusal, so permission is not assumed when the host says
        // nothing.
        QTest::newRow("no answer") << QVariant() << false;
    }
    void permissionIsWhatTheHostSays() {
        QFETCH(QVariant, answer);
        QFETCH(bool, granted);
        Host host;
        host.answers.insert("requestPermissionAndRegister", answer);
        App app(host);
        QCOMPARE(await(app.push.requestApplePermissionAndRegister()), granted);
    }
};

// Provides a core application without a GUI, whose event loop settle() drives.
QTEST_GUILESS_MAIN(PushNotificationsTest)
#include "PushNotificationsTest.moc"
