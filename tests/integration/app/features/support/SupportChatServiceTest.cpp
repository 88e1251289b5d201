// The support chat's backend calls through the real ApiClient against a loopback server: what the
// conversation and the team's availability decode to, what a sent message puts on the wire, and which
// answers fail a call.
#include "features/support/infrastructure/SupportChatService.h"

#include "Await.h"
#include "JsonCompare.h"
#include "LoopbackAppConfig.h"
#include "TestHttpServer.h"
#include "core/error/Failure.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"

#include <QCoreApplication>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// faultsFailTheCall compares a row's path with kThread to choose the service call, so its rows
// have to name the path through these constants.
const QByteArray kThread = "/api/v1/chat/thread";
const QByteArray kMessage = "/api/v1/chat/message";
const QByteArray kAgentStatus = "/api/v1/chat/agent-status";

// Waits for the call and turns a thrown Failure into a value that QCOMPARE can check; an empty
// result means that the call succeeded. The call's own result is dropped, so the same template
// takes thread(), agentStatus() and send(). Any other exception type passes through.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> call) {
    try {
        await(std::move(call));
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure;
    }
}

// A message in one line: its sender, whether it is the user's or a subtle note, its text and its time.
QString describe(const ChatMessage& message) {
    // All five texts go into one arg() call, which fills the markers in a single pass, so a "%1"
    // inside a message body would stay as it is. Times are turned to UTC and printed without
    // fractions: 10:05:12.250+01:00 becomes 09:05:12Z.
    return QStringLiteral("%1 %2%3 \"%4\" %5")
        .arg(message.senderType, message.isUser() ? "user" : "-", message.isSubtle() ? "subtle" : "-",
             message.body,
             message.createdAt ? message.createdAt->toUTC().toString(Qt::ISODate) : QStringLiteral("none"));
}

} // namespace

// Lets a Failure travel through the QVariant-based test table, where faultsFailTheCall keeps its
// expected values.
Q_DECLARE_METATYPE(Failure)

class SupportChatServiceTest : public QObject {
    Q_OBJECT
public:
    // Keeps a reference only: main() owns the server and declares it before the test object, so it
    // is destroyed after it.
    explicit SupportChatServiceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // Runs once before the first test. All tests then share one service and one server, so each
    // sets the route it needs before it calls.
    void initTestCase() {
        storage_ = std::make_shared<SecureStorage>();
        // Emptied before the client is built on it, so that no test depends on tokens stored
        // earlier.
        await(storage_->clearAll());
        service_ = std::make_unique<SupportChatService>(std::make_shared<ApiClient>(storage_));
    }

    // Each row gives a raw answer and the three values it must decode to. Whatever is missing
    // falls back to no messages, status "bot" and position 0.
    void threadIsReadLeniently_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("queuePosition");
        QTest::newRow("not an object") << QByteArray("[1,2]") << 0 << "bot" << 0;
        QTest::newRow("null") << QByteArray("null") << 0 << "bot" << 0;
        QTest::newRow("no messages, no conversation") << QByteArray("{}") << 0 << "bot" << 0;
        // A null counts like a missing member, at the top level and inside the conversation alike.
        QTest::newRow("null members") << QByteArray(R"({"messages":null,"conversation":{"status":null},
            "queuePosition":null})") << 0
                                      << "bot" << 0;
        QTest::newRow("conversation not an object")
            << QByteArray(R"({"conversation":"agent"})") << 0 << "bot" << 0;
        // The fraction is cut off, not rounded: 3.9 gives 3, where rounding would give 4.
        QTest::newRow("queued, position truncated")
            << QByteArray(R"({"conversation":{"status":"queued"},"queuePosition":3.9})") << 0 << "queued"
            << 3;
        // A status that is present but not a string does not fall back to "bot"; the number 7 is
        // kept as the text "7".
        QTest::newRow("status of another type as text")
            << QByteArray(R"({"conversation":{"status":7}})") << 0 << "7" << 0;
        // Of the six elements only the first and the last are objects, which leaves 2 messages;
        // the others neither fail the call nor leave empty messages behind.
        QTest::newRow("elements that are not objects are skipped")
            << QByteArray(R"({"messages":[{"body":"a"},"b",3,null,[],{"body":"c"}]})") << 2 << "bot" << 0;
    }
    void threadIsReadLeniently() {
        QFETCH(QByteArray, body);
        QFETCH(int, messages);
        QFETCH(QString, status);
        QFETCH(int, queuePosition);
        server_.route("GET", kThread, CannedResponse{200, body});
        const ChatThread thread = await(service_->thread());
        QCOMPARE(thread.messages.size(), messages);
        QCOMPARE(thread.status, status);
        QCOMPARE(thread.queuePosition, queuePosition);
    }

    // The seven messages differ in which members are missing, null or of another type, and the
    // one-line descriptions check content and order together.
    void messagesKeepTheirOrderAndKinds() {
        server_.route("GET", kThread, CannedResponse{200, R"({"messages":[
            {"senderType":"user","body":"Hello","createdAt":"2026-12-14T09:30:00.000Z"},
            {"senderType":"bot","body":"Queued","createdAt":"2026-12-14T09:30:00Z"},
            {"senderType":"agent","body":"Hi","createdAt":"2026-12-14T10:05:12.250+01:00","senderName":"R"},
            {"body":"Joined"},
            {"senderType":5,"body":42,"createdAt":""},
            {"senderType":null,"body":{"a":1},"createdAt":"yesterday"},
            {"senderType":"system","createdAt":17}]})"});
        QStringList described;
        for (const ChatMessage& message : await(service_->thread()).messages)
            described << describe(message);
        // A missing or null sender reads as "system", which like "bot" is subtle, while the sender
        // 5 becomes "5" and is neither the user's nor subtle. A body that is an object is shown as
        // its JSON text, and a missing one is empty. An empty, unreadable or numeric time leaves
        // the message without one.
        QCOMPARE(described, QStringList({
                                R"(user user- "Hello" 2026-12-14T09:30:00Z)",
                                R"(bot -subtle "Queued" 2026-12-14T09:30:00Z)",
                                R"(agent -- "Hi" 2026-12-14T09:05:12Z)",
                                R"(system -subtle "Joined" none)",
                                R"(5 -- "42" none)",
                                R"(system -subtle "{"a":1}" none)",
                                R"(system -subtle "" none)",
                            }));
    }

    // Only a member "online" that is true counts as online. The last row's body is a bare true,
    // which is no object and therefore reads as offline.
    void agentStatusIsReadLeniently_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << QByteArray(R"({"online":true})") << true;
        QTest::newRow("offline") << QByteArray(R"({"online":false})") << false;
        QTest::newRow("missing") << QByteArray("{}") << false;
        QTest::newRow("null") << QByteArray(R"({"online":null})") << false;
        QTest::newRow("not an object") << QByteArray("true") << false;
    }
    void agentStatusIsReadLeniently() {
        QFETCH(QByteArray, body);
        QFETCH(bool, online);
        server_.route("GET", kAgentStatus, CannedResponse{200, body});
        QCOMPARE(await(service_->agentStatus()).online, online);
    }

    // Marks where leniency ends: a missing or null member takes its default in the tests above,
    // but a present one of the wrong type fails the call here.
    void faultsFailTheCall_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Failure>("expected");
        QTest::newRow("messages not a list")
            << kThread << 200 << QByteArray(R"({"messages":{"0":{}}})") << Failure(UnknownFailure());
        QTest::newRow("queue position as text")
            << kThread << 200 << QByteArray(R"({"queuePosition":"3"})") << Failure(UnknownFailure());
        // For a server error the text of the answer's "message" has to arrive in the failure, not
        // just the kind of failure.
        QTest::newRow("thread, server error") << kThread << 503 << QByteArray(R"({"message":"Chat offline"})")
                                              << Failure(ServerFailure("Chat offline"));
        QTest::newRow("online as text")
            << kAgentStatus << 200 << QByteArray(R"({"online":"yes"})") << Failure(UnknownFailure());
        QTest::newRow("online as a number")
            << kAgentStatus << 200 << QByteArray(R"({"online":1})") << Failure(UnknownFailure());
        QTest::newRow("agent status, server error")
            << kAgentStatus << 500 << QByteArray(R"({"message":"Busy"})") << Failure(ServerFailure("Busy"));
    }
    void faultsFailTheCall() {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Failure, expected);
        server_.route("GET", path, CannedResponse{status, body});
        // Only the chosen branch runs, so each row makes a single request. Both branches give an
        // optional Failure; an unexpected success shows up as an empty one and fails the
        // comparison.
        QCOMPARE(path == kThread ? failureOf(service_->thread()) : failureOf(service_->agentStatus()),
                 expected);
    }

    void sendPostsTheTextFromTheApplication() {
        // The answer holds nothing that send() could use, so the call has to succeed on the status
        // without relying on the body.
        server_.route("POST", kMessage, CannedResponse{201, R"({"unexpected":["answer"]})"});
        // The server counts over the whole run, so the check is for one more than before and holds
        // in any order of tests.
        const int before = server_.count("POST", kMessage);
        await(service_->send(QStringLiteral("Hello \"support\" — ünïcode")));
        QCOMPARE(server_.count("POST", kMessage), before + 1);
        const RecordedRequest sent = server_.requests().last();
        // Comparing parsed JSON leaves out how quotes and non-ASCII letters were escaped on the
        // wire. The caller passes only the text; the "channel" member is added by the service.
        COMPARE_JSON(json::parse(sent.body.toStdString()),
                     json({{"body", "Hello \"support\" — ünïcode"}, {"channel", "app"}}));
    }

    void aRefusedSendFails() {
        server_.route("POST", kMessage, CannedResponse{503, R"({"message":"Try again later"})"});
        QCOMPARE(failureOf(service_->send(QStringLiteral("Hello"))),
                 Failure(ServerFailure("Try again later")));
    }

private:
    TestHttpServer& server_;
    std::shared_ptr<SecureStorage> storage_;
    // Made in initTestCase rather than in the constructor, so it is null until QTest has started
    // the run.
    std::unique_ptr<SupportChatService> service_;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    // Needs the running server, and comes before qExec because initTestCase builds the ApiClient.
    initializeAppConfigFor(server);
    SupportChatServiceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "SupportChatServiceTest.moc"
