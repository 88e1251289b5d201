// The chat screen's view model through the real service and ApiClient against a loopback server: the
// status line, what sending puts on screen and on the wire, that a failed send gives the text back, and
// which events fetch the conversation again.
#include "features/support/presentation/SupportChatViewModel.h"

#include "Await.h"
#include "LoopbackAppConfig.h"
#include "ManualTimers.h"
#include "RecordingNavigator.h"
#include "TestHttpServer.h"
#include "channel/LocalMessengerLink.h"
#include "core/network/ApiClient.h"
#include "core/notifications/PushNotifications.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/widgets/MessageBar.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/infrastructure/SupportChatService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QByteArray kThread = "/api/v1/chat/thread";
const QByteArray kMessage = "/api/v1/chat/message";
const QByteArray kAgentStatus = "/api/v1/chat/agent-status";

// Puts the parts together as plain text without escaping. messages is a comma-separated run of
// JSON objects, and an empty one gives "messages":[]. With "queued" and 1 the result holds
// "status":"queued" and "queuePosition":1.
QByteArray threadWith(const QByteArray& messages, const QByteArray& status = "bot", int queuePosition = 0) {
    return R"({"conversation":{"id":"c-1","status":")" + status + R"("},"queuePosition":)" +
           QByteArray::number(queuePosition) + R"(,"messages":[)" + messages + "]}";
}

// Has the same body as the text sent in the sending test, so the fetched message can take the
// place of the one shown at once.
const QByteArray kUserHello = R"({"senderType":"user","body":"Hello","createdAt":"2026-12-14T09:00:00Z"})";
const QByteArray kBotNote =
    R"({"senderType":"bot","body":"An agent will be with you","createdAt":"2026-12-14T09:00:01Z"})";
const QByteArray kAgentReply =
    R"({"senderType":"agent","body":"Hi, how can I help?","createdAt":"2026-12-14T09:05:00Z"})";

// Reads the rows through the model's role, as a view would, so the tests check what reaches the
// screen and in which order.
QStringList bodiesOf(QAbstractItemModel& model) {
    QStringList bodies;
    for (int row = 0; row < model.rowCount(); ++row)
        bodies << model.index(row, 0).data(ChatMessageListModel::BodyRole).toString();
    return bodies;
}

} // namespace

// Each case sets the server's routes first and then opens a view model, which fetches by itself.
// Later steps change a route before they trigger the next fetch, so a changed list proves that the
// fetch took place.
class SupportChatViewModelTest : public QObject {
    Q_OBJECT
public:
    explicit SupportChatViewModelTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // QTest calls this before every test function and again before every data row, so each starts
    // with a new store, activity and service. Only the server, the folder and the navigator are
    // carried over.
    void init() {
        QVERIFY(folder_.isValid());
        // A file of its own for every case: nothing written in one case is seen in the next.
        preferences_ = std::make_unique<PreferenceStore>(folder_.filePath(
            QStringLiteral("%1-%2.json").arg(QTest::currentTestFunction(), QTest::currentDataTag())));
        activity_ = std::make_shared<SupportActivity>(*preferences_);
        chat_ = std::make_shared<SupportChatService>(
            std::make_shared<ApiClient>(std::make_shared<SecureStorage>()));
        // A default for the cases that do not care about availability; theStatusLine sets its own
        // answer over it.
        server_.route("GET", kAgentStatus, CannedResponse{200, R"({"online":false})"});
        // The bar is one instance for the whole process. Without this, a message left by an
        // earlier case could satisfy the isShown() check in aFailedSendGivesTheTextBack.
        MessageBar::instance().hide();
    }

    // A place in the queue comes before availability: "queued" with 3 names the place, while
    // "queued" with 0 has none to name and falls through to the online text.
    void theStatusLine_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("queuePosition");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::newRow("queued third") << QByteArray("queued") << 3 << false << "You're #3 in the queue"
                                      << "queued";
        QTest::newRow("queued, no place, online") << QByteArray("queued") << 0 << true << "We're online"
                                                  << "online";
        QTest::newRow("with an agent") << QByteArray("agent") << 0 << true << "We're online"
                                       << "online";
        QTest::newRow("offline") << QByteArray("bot") << 0 << false
                                 << "Offline — leave a message, we'll email you"
                                 << "offline";
    }
    void theStatusLine() {
        QFETCH(QByteArray, status);
        QFETCH(int, queuePosition);
        QFETCH(bool, online);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        server_.route("GET", kThread, CannedResponse{200, threadWith(kUserHello, status, queuePosition)});
        server_.route("GET", kAgentStatus,
                      CannedResponse{200, online ? R"({"online":true})" : R"({"online":false})"});
        const std::unique_ptr<SupportChatViewModel> vm = open();
        QTRY_VERIFY(!vm->loading());
        // Availability comes from a request of its own and may arrive after loading() has ended,
        // so the text is waited for. The tone can then be compared directly.
        QTRY_COMPARE(vm->statusText(), text);
        QCOMPARE(vm->statusTone(), tone);
    }

    void aSentMessageShowsAtOnceAndTheThreadIsFetchedAfterIt() {
        server_.route("GET", kThread, CannedResponse{200, threadWith("")});
        server_.route("POST", kMessage, CannedResponse{201, R"({"id":"m-1"})", "application/json", 300});
        const std::unique_ptr<SupportChatViewModel> vm = open();
        QTRY_VERIFY(!vm->loading());
        // Taken after the first load, so that the later comparison counts only fetches made since
        // then.
        const int fetches = server_.count("GET", kThread);

        // Blank texts are not sent.
        vm->setDraft("  \n ");
        vm->send();
        // A blank text has to leave no trace: no send under way and no row in the list.
        QVERIFY(!vm->sending());
        QCOMPARE(vm->messages()->rowCount(), 0);

        // Set before the send, because the fetch that follows the send must already find the new
        // thread.
        server_.route("GET", kThread,
                      CannedResponse{200, threadWith(kUserHello + "," + kBotNote, "queued", 1)});
        vm->setDraft("  Hello ");
        vm->send();
        // No event loop has run since send(), so the state, the emptied draft and the new row come
        // from the view model itself and not from the server. The shown text is trimmed: "  Hello
        // " becomes "Hello".
        QVERIFY(vm->sending());
        QCOMPARE(vm->draft(), QString());
        QCOMPARE(bodiesOf(*vm->messages()), QStringList({"Hello"}));
        // A second tap while the first send runs sends nothing.
        vm->setDraft("Again");
        vm->send();
        QTRY_VERIFY(!vm->sending());
        // "Hello" must appear once, not twice: the fetched thread replaces the row that was added
        // locally.
        QTRY_COMPARE(bodiesOf(*vm->messages()), QStringList({"Hello", "An agent will be with you"}));
        QCOMPARE(server_.count("POST", kMessage), 1);
        QVERIFY(server_.count("GET", kThread) > fetches);
        // The refused second send also leaves its text in the draft, so nothing typed is lost.
        QCOMPARE(vm->draft(), QString("Again"));
        // A successful send is noted in the activity; the failing case below checks that it stays
        // unset there.
        QVERIFY(activity_->lastWroteMs());
    }

    void aFailedSendGivesTheTextBack() {
        server_.route("GET", kThread, CannedResponse{200, threadWith(kUserHello)});
        server_.route("POST", kMessage, CannedResponse{503, R"({"message":"Chat is down for maintenance"})"});
        const std::unique_ptr<SupportChatViewModel> vm = open();
        // Waits for the first thread, so that the row added by send() is seen to come after the
        // fetched ones.
        QTRY_COMPARE(bodiesOf(*vm->messages()), QStringList({"Hello"}));
        vm->setDraft("My tunnel drops");
        vm->send();
        QCOMPARE(bodiesOf(*vm->messages()), QStringList({"Hello", "My tunnel drops"}));
        // Typed while the send was on its way: kept after the text given back.
        vm->setDraft("and reconnects");
        QTRY_VERIFY(!vm->sending());
        // The text given back goes first and a line break parts it from what was typed meanwhile,
        // so neither overwrites the other.
        QCOMPARE(vm->draft(), QString("My tunnel drops\nand reconnects"));
        // The row added at once is taken off again, because the server never accepted that
        // message.
        QCOMPARE(bodiesOf(*vm->messages()), QStringList({"Hello"}));
        QVERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        QVERIFY(!MessageBar::instance().text().isEmpty());
        QVERIFY(!activity_->lastWroteMs());
    }

    // Goes through the two things that cause a new fetch, the thread timer and a chat
    // notification, and then checks that neither does after close().
    void timersAndTheRefreshCounterFetchAgainUntilTheScreenCloses() {
        server_.route("GET", kThread, CannedResponse{200, threadWith(kUserHello)});
        channel::LocalMessengerLink link;
        // The chat is open already; a tap on a chat notification only tells it that there is news.
        PushNotifications push(link.appSide(), {.openPage = [](const QString&) { return true; }});
        ManualTimers timers;
        // The view model gets a pointer to push, which is declared earlier and therefore outlives
        // it. Keep that order when adding locals here.
        auto vm = std::make_unique<SupportChatViewModel>(
            SupportChatViewModel::Services{.chat = chat_, .activity = activity_, .push = &push},
            navigator_.navigator(), timers.factory());
        QTRY_COMPARE(vm->messages()->rowCount(), 1);
        QVERIFY(activity_->chatShown());

        server_.route("GET", kThread,
                      CannedResponse{200, threadWith(kUserHello + "," + kAgentReply, "agent")});
        // fire() returning true shows that a timer with this interval is running; the second row
        // then shows that it fetched the thread.
        QVERIFY(timers.fire(SupportChatViewModel::kThreadInterval));
        QTRY_COMPARE(vm->messages()->rowCount(), 2);
        // The reply was on screen: nothing for the reply watch to announce.
        QCOMPARE(activity_->unseenReplies(ChatThread{.messages = {ChatMessage{.senderType = "agent"}}}), 0);

        // Time does not move the manual timers, so an exact count is possible here: the tap must
        // add one fetch and no more.
        const int fetches = server_.count("GET", kThread);
        push.handleLocalTap("chat");
        QTRY_COMPARE(server_.count("GET", kThread), fetches + 1);

        vm->close();
        QVERIFY(!activity_->chatShown());
        // False means that no timer with this interval is left to fire, so close() has to stop
        // both of them.
        QVERIFY(!timers.fire(SupportChatViewModel::kThreadInterval));
        QVERIFY(!timers.fire(SupportChatViewModel::kStatusInterval));
        push.handleLocalTap("chat");
        // That something does not happen cannot be waited for with QTRY. The event loop runs for a
        // while instead, so a stray fetch would have time to reach the server and be counted.
        QTest::qWait(200);
        QCOMPARE(server_.count("GET", kThread), fetches + 1);
    }

private:
    // Opens the screen without push notifications. The ManualTimers object is not kept, so no test
    // can fire its timers, and the fetches in these cases come from opening and sending.
    std::unique_ptr<SupportChatViewModel> open() {
        return std::make_unique<SupportChatViewModel>(
            SupportChatViewModel::Services{.chat = chat_, .activity = activity_}, navigator_.navigator(),
            ManualTimers().factory());
    }

    TestHttpServer& server_;
    // Declared before the store whose files lie in it, so the folder is removed only after the
    // store is gone.
    QTemporaryDir folder_;
    std::unique_ptr<PreferenceStore> preferences_;
    // Built on *preferences_ and declared after it, so it is destroyed while the store still
    // exists.
    std::shared_ptr<SupportActivity> activity_;
    std::shared_ptr<SupportChatService> chat_;
    RecordingNavigator navigator_;
};

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    SupportChatViewModelTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "SupportChatViewModelTest.moc"
