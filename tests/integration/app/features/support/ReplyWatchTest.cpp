// The watch for the support team's replies through the real service against a loopback server: when it
// looks at the conversation at all, and what it announces.
#include "features/support/application/ReplyWatch.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "ManualTimers.h"
#include "TestHttpServer.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/infrastructure/SupportChatService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QByteArray kThread = "/api/v1/chat/thread";
// A fixed present in milliseconds, handed to the watch through nowMs, so the age limits can be
// tested exactly without the real clock.
constexpr qint64 kNow = 1'800'000'000'000;
constexpr qint64 kDay = 24 * 3600 * 1000;

// Builds a thread that always opens with a user and a bot message, so the cases also show that
// these two are not announced as replies. The replies are pasted in without JSON escaping, so a
// text with a quote or a backslash would break the document.
QByteArray threadWithReplies(const QStringList& replies) {
    QByteArray messages = R"({"senderType":"user","body":"Hello"},{"senderType":"bot","body":"Queued"})";
    for (const QString& reply : replies)
        messages += R"(,{"senderType":"agent","body":")" + reply.toUtf8() + R"("})";
    return R"({"conversation":{"id":"c-9","status":"agent"},"messages":[)" + messages + "]}";
}

// The arguments of one notify call, kept in the order they arrived.
struct Shown {
    QString title;
    QString body;
    QString payload;
};

} // namespace

// Drives the watch with everything around it under control: the clock, the notification switch,
// the sign-in state and the timers come from the test, while the activity, the preferences and the
// chat service are the real ones. What the watch announces lands in shown_.
class ReplyWatchTest : public QObject {
    Q_OBJECT
public:
    explicit ReplyWatchTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    void init() {
        // One folder serves all cases, and a failed check in init() makes Qt Test skip the case.
        QVERIFY(folder_.isValid());
        // A file of its own for every case: nothing written in one case is seen in the next.
        preferences_ = std::make_unique<PreferenceStore>(folder_.filePath(
            QStringLiteral("%1-%2.json").arg(QTest::currentTestFunction(), QTest::currentDataTag())));
        activity_ = std::make_shared<SupportActivity>(*preferences_);
        // The watch reads these fields through its callbacks, so values changed by one case must
        // be reset before the next.
        shown_.clear();
        notificationsOn_ = true;
        signedIn_ = true;
    }

    void whenItLooks_data() {
        QTest::addColumn<std::optional<qint64>>("wroteAgo");
        QTest::addColumn<bool>("notificationsOn");
        QTest::addColumn<bool>("chatShown");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("looks");
        QTest::newRow("wrote yesterday") << std::optional<qint64>(kDay) << true << false << true << true;
        // Exactly seven days still counts as recent: the message is dated 1'800'000'000'000 -
        // 604'800'000 = 1'799'395'200'000. The next row, a day older, is past the limit.
        QTest::newRow("wrote a week ago") << std::optional<qint64>(7 * kDay) << true << false << true << true;
        QTest::newRow("wrote eight days ago")
            << std::optional<qint64>(8 * kDay) << true << false << true << false;
        QTest::newRow("never wrote") << std::optional<qint64>() << true << false << true << false;
        // From here on each row differs from "wrote yesterday" in a single condition, so each
        // condition is shown to stop the look by itself.
        QTest::newRow("notifications off") << std::optional<qint64>(kDay) << false << false << true << false;
        QTest::newRow("chat on screen") << std::optional<qint64>(kDay) << true << true << true << false;
        QTest::newRow("signed out") << std::optional<qint64>(kDay) << true << false << false << false;
    }
    void whenItLooks() {
        QFETCH(std::optional<qint64>, wroteAgo);
        QFETCH(bool, looks);
        QFETCH(bool, notificationsOn);
        QFETCH(bool, chatShown);
        QFETCH(bool, signedIn);
        if (wroteAgo)
            activity_->noteUserWrote(kNow - *wroteAgo);
        notificationsOn_ = notificationsOn;
        activity_->setChatShown(chatShown);
        signedIn_ = signedIn;
        server_.route("GET", kThread, CannedResponse{200, threadWithReplies({"On it"})});
        const int before = server_.count("GET", kThread);
        ReplyWatch watch = makeWatch();
        await(watch.check());
        // Counting requests shows that the conversation was not fetched at all, which a missing
        // notification alone would not prove.
        QCOMPARE(server_.count("GET", kThread), before + (looks ? 1 : 0));
        // The thread holds one unseen reply, so a look must lead to exactly one announcement.
        QCOMPARE(shown_.size(), looks ? 1 : 0);
    }

    void aNewReplyIsAnnouncedOnce() {
        activity_->noteUserWrote(kNow - 60'000);
        server_.route("GET", kThread, CannedResponse{200, threadWithReplies({"Hi, I am Mara"})});
        ManualTimers timers;
        ReplyWatch watch = makeWatch(timers);
        watch.start();
        // Firing the timer by hand replaces the real wait, and a false result means that start()
        // set no timer with this interval. The check it sets off runs asynchronously, hence the
        // QTRY below.
        QVERIFY(timers.fire(ReplyWatch::kInterval));
        QTRY_COMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].title, QString("Support"));
        QCOMPARE(shown_[0].body, QString("Hi, I am Mara"));
        QCOMPARE(shown_[0].payload, QString("chat:c-9"));

        // The same thread again: the reply was noted when it was announced, so a second check
        // stays silent.
        await(watch.check());
        QCOMPARE(shown_.size(), 1);

        const QString longReply(300, QChar('a'));
        server_.route("GET", kThread, CannedResponse{200, threadWithReplies({"Hi, I am Mara", longReply})});
        await(watch.check());
        // The thread now has two replies, but just the new one is announced. Its 300 characters
        // are cut so that the text, with the ellipsis included, is exactly kBodyLimit long.
        QCOMPARE(shown_.size(), 2);
        QCOMPARE(shown_[1].body.size(), ReplyWatch::kBodyLimit);
        QVERIFY(shown_[1].body.endsWith(QChar(0x2026)));
    }

    void repliesSeenInTheChatAreNotAnnounced() {
        activity_->noteUserWrote(kNow - 60'000);
        server_.route("GET", kThread, CannedResponse{200, threadWithReplies({"Seen in the chat"})});
        // The message noted here has a sender but no text, and still covers the server's one
        // reply, so replies are not matched by their text.
        activity_->noteRepliesSeen(ChatThread{.messages = {ChatMessage{.senderType = "agent"}}});
        ReplyWatch watch = makeWatch();
        await(watch.check());
        QVERIFY(shown_.isEmpty());
    }

    void aFailedLookAnnouncesNothing() {
        activity_->noteUserWrote(kNow - 60'000);
        server_.route("GET", kThread, CannedResponse{500, R"({"message":"down"})"});
        ReplyWatch watch = makeWatch();
        await(watch.check());
        // A successful status with a body that cannot be parsed must be as quiet as the 500 before
        // it.
        server_.route("GET", kThread, CannedResponse{200, "not json"});
        await(watch.check());
        QVERIFY(shown_.isEmpty());
    }

private:
    // The callbacks capture this and read the fields when called, so a case may change them even
    // after the watch is built. The activity is shared with the test, so what a case notes there
    // is what the watch sees.
    ReplyWatch makeWatch(const ManualTimers& timers = {}) {
        return ReplyWatch({.chat = std::make_shared<SupportChatService>(
                               std::make_shared<ApiClient>(std::make_shared<SecureStorage>())),
                           .activity = activity_,
                           .notify =
                               [this](const QString& title, const QString& body, const QString& payload) {
                                   shown_.append({title, body, payload});
                               },
                           .notificationsOn = [this] { return notificationsOn_; },
                           .signedIn = [this]() -> QCoro::Task<bool> { co_return signedIn_; },
                           .nowMs = [] { return kNow; }},
                          timers.factory());
    }

    TestHttpServer& server_;
    // Declared before the store, so it is removed only after the store is gone.
    QTemporaryDir folder_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<SupportActivity> activity_;
    QList<Shown> shown_;
    bool notificationsOn_ = true;
    bool signedIn_ = true;
};

// The configuration must point at the loopback server before any case builds a client, so it is
// set before qExec starts them.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    ReplyWatchTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "ReplyWatchTest.moc"
