// Contract of the devserver's support chat, tickets and diagnostics reports as the client reads them.
// Two servers make the time-driven parts deterministic without waiting: on one the support team takes an
// hour, so a conversation stays queued and a ticket open; on the other it answers at once.
#include "DevServerProcess.h"
#include "JsonCompare.h"
#include "SignedHttp.h"

#include <QDateTime>
#include <QTest>
#include <memory>

using json = nlohmann::ordered_json;
using kestrow::testing::DevServerProcess;
using kestrow::testing::HttpResult;
using kestrow::testing::SignedHttp;

namespace {

// Shared by all accounts here: newAccount registers with it and then logs in with it.
const QString kPassword = QStringLiteral("Secret-pass1");

// The delay is fixed when the server starts, which is why slow and instant support need two
// processes instead of one that is switched between tests.
std::unique_ptr<DevServerProcess> serverWithSupportDelay(int milliseconds) {
    DevServerProcess::Options options;
    options.extraArguments = {"--support-delay-ms", QString::number(milliseconds)};
    return std::make_unique<DevServerProcess>(options);
}

// Reduces a message list to who spoke, in order, so that a test can compare a whole conversation
// at once. A message without a sender type shows up as "?" and fails the comparison visibly.
QStringList senders(const json& messages) {
    QStringList kinds;
    for (const json& message : messages)
        kinds << QString::fromStdString(message.value("senderType", "?"));
    return kinds;
}

// The type is checked first because get<std::string>() throws on a null or a number; such a value
// should fail the check, not abort the test.
bool isIsoTime(const json& value) {
    return value.is_string() &&
           QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs)
               .isValid();
}

} // namespace

// The two servers live for the whole run, and accounts keep the tests apart. Two things are still
// shared on the slow server: the chat queue and the diagnostics list.
// chatIsQueuedAfterTheBotAnswers expects queue places 1 and 2, and
// diagnosticsReportsReachTheAdminList expects exactly two reports, so another test that queues a
// chat or stores a report there would upset them.
class SupportContractTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServerProcess> slowSupport_;
    std::unique_ptr<DevServerProcess> instantSupport_;
    // Counts across both servers, so no address repeats within a run.
    int accounts_ = 0;

    // A fresh account per scenario, so conversations and tickets start empty.
    std::unique_ptr<SignedHttp> newAccount(const DevServerProcess& server) {
        const QString email = QStringLiteral("support-%1@example.test").arg(++accounts_);
        auto http = std::make_unique<SignedHttp>(server);
        const HttpResult created = http->post(
            "/auth/register", json{{"email", email.toStdString()}, {"password", kPassword.toStdString()}});
        // QVERIFY returns from the enclosing function without a value, so it cannot be used in one
        // that returns a pointer. qFatal ends the run instead, since no test can go on without its
        // account.
        if (created.status != 201 || !http->login(email, kPassword))
            qFatal("cannot set up the account %s", qPrintable(email));
        return http;
    }

private slots:
    // Qt Test runs this once before the first test. 3'600'000 ms is 60 * 60 * 1000, one hour, far
    // longer than the run; 0 lets support answer by the next read.
    void initTestCase() {
        slowSupport_ = serverWithSupportDelay(3'600'000);
        instantSupport_ = serverWithSupportDelay(0);
    }

    void chatIsQueuedAfterTheBotAnswers() {
        const auto http = newAccount(*slowSupport_);
        // A thread can be read before anything was written. It is then with the bot, has no
        // messages, and its queue position 0 means not queued.
        const HttpResult empty = http->get("/chat/thread");
        QCOMPARE(empty.status, 200);
        COMPARE_JSON(empty.data["conversation"]["status"], json("bot"));
        COMPARE_JSON(empty.data["messages"], json::array());
        COMPARE_JSON(empty.data["queuePosition"], json(0));
        COMPARE_JSON(http->get("/chat/agent-status").data, json({{"online", false}}));

        const HttpResult sent =
            http->post("/chat/message", json{{"body", "  My tunnel drops  "}, {"channel", "app"}});
        QCOMPARE(sent.status, 201);
        COMPARE_JSON(sent.data["senderType"], json("user"));
        // The spaces around the sent text are gone: the server trims a message before it stores
        // and returns it.
        COMPARE_JSON(sent.data["body"], json("My tunnel drops"));

        // The bot's reply and the move to the queue are already visible on the first read after
        // sending, so nothing has to be polled.
        const json thread = http->get("/chat/thread").data;
        QCOMPARE(senders(thread["messages"]), QStringList({"user", "bot"}));
        for (const json& message : thread["messages"]) {
            QVERIFY(message["body"].is_string());
            QVERIFY(isIsoTime(message["createdAt"]));
        }
        COMPARE_JSON(thread["conversation"]["status"], json("queued"));
        COMPARE_JSON(thread["queuePosition"], json(1));

        // Whoever queues later waits behind; while queued nobody answers.
        const auto later = newAccount(*slowSupport_);
        QCOMPARE(later->post("/chat/message", json{{"body", "Hello?"}, {"channel", "app"}}).status, 201);
        COMPARE_JSON(later->get("/chat/thread").data["queuePosition"], json(2));
        // A second message from a queued user adds just itself: the bot does not reply again, and
        // the conversation keeps its place ahead of the later one.
        QCOMPARE(http->post("/chat/message", json{{"body", "Still there?"}, {"channel", "app"}}).status, 201);
        const json waiting = http->get("/chat/thread").data;
        QCOMPARE(senders(waiting["messages"]), QStringList({"user", "bot", "user"}));
        COMPARE_JSON(waiting["queuePosition"], json(1));
        COMPARE_JSON(http->get("/chat/agent-status").data["online"], json(false));
    }

    void agentJoinsAndAnswers() {
        const auto http = newAccount(*instantSupport_);
        QCOMPARE(http->post("/chat/message", json{{"body", "Can't connect"}, {"channel", "app"}}).status,
                 201);

        const json joined = http->get("/chat/thread").data;
        // One message brings three answers: the bot's, a system message and the agent's. The queue
        // has been left again by then, so the position is back to 0.
        QCOMPARE(senders(joined["messages"]), QStringList({"user", "bot", "system", "agent"}));
        COMPARE_JSON(joined["conversation"]["status"], json("agent"));
        COMPARE_JSON(joined["queuePosition"], json(0));
        COMPARE_JSON(http->get("/chat/agent-status").data, json({{"online", true}}));

        // Once an agent is in the conversation, a message gets an agent's reply alone; the bot and
        // the system message are not repeated.
        QCOMPARE(http->post("/chat/message", json{{"body", "Thanks"}, {"channel", "app"}}).status, 201);
        const json answered = http->get("/chat/thread").data;
        QCOMPARE(senders(answered["messages"]),
                 QStringList({"user", "bot", "system", "agent", "user", "agent"}));
        QVERIFY(!answered["messages"].back()["body"].get<std::string>().empty());
    }

    // The bodies are raw JSON text, so that a row can leave a field out or give it the wrong type.
    // The long row has 4001 characters, so the longest accepted body is shorter than that.
    void refusesBadChatMessages_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no body") << QByteArray(R"({"channel":"app"})");
        QTest::newRow("blank body") << QByteArray(R"({"body":" \n ","channel":"app"})");
        QTest::newRow("numeric body") << QByteArray(R"({"body":42,"channel":"app"})");
        QTest::newRow("body too long") << QByteArray(R"({"body":")" + QByteArray(4001, 'x') + R"("})");
        QTest::newRow("numeric channel") << QByteArray(R"({"body":"hi","channel":1})");
    }
    void refusesBadChatMessages() {
        QFETCH(QByteArray, body);
        const auto http = newAccount(*instantSupport_);
        // Unlike post, send takes the path with its /api/v1 prefix and the body as bytes, exactly
        // as the row wrote them.
        const HttpResult result = http->send("POST", "/api/v1/chat/message", body, true);
        QCOMPARE(result.status, 400);
        QVERIFY2(!result.data.value("message", "").empty(), result.body);
        // A refused message must leave no trace: the thread is still empty, and the bot has not
        // answered.
        COMPARE_JSON(http->get("/chat/thread").data["messages"], json::array());
    }

    void ticketStaysOpenUntilSupportPicksItUp() {
        const auto http = newAccount(*slowSupport_);
        COMPARE_JSON(http->get("/support/tickets").data, json::array());

        const HttpResult first = http->post(
            "/support/tickets", json{{"subject", " Slow speeds "}, {"description", "Since Monday."}});
        QCOMPARE(first.status, 201);
        QVERIFY(first.data["id"].is_string());
        COMPARE_JSON(first.data["subject"], json("Slow speeds"));
        COMPARE_JSON(first.data["status"], json("open"));
        const json second =
            http->post("/support/tickets", json{{"subject", "Billing"}, {"description", "Twice?"}}).data;

        const json list = http->get("/support/tickets").data;
        // Tickets are listed newest first, so the second one created is at index 0 and the first
        // at index 1.
        QCOMPARE(list.size(), std::size_t(2));
        COMPARE_JSON(list[0]["id"], second["id"]);
        COMPARE_JSON(list[1]["id"], first.data["id"]);
        COMPARE_JSON(list[1]["status"], json("open"));
        // While a ticket is open the note is left out altogether rather than sent as null or empty
        // text.
        QVERIFY(!list[1].contains("resolutionNote"));

        const HttpResult details = http->get("/support/tickets/" + QString::fromStdString(first.data["id"]));
        QCOMPARE(details.status, 200);
        COMPARE_JSON(details.data["description"], json("Since Monday."));
        // The user's own request is the first message of a ticket, so the list is not empty even
        // before support has answered.
        QCOMPARE(senders(details.data["messages"]), QStringList({"user"}));
    }

    void ticketGetsAnswered() {
        const auto http = newAccount(*instantSupport_);
        const json created =
            http->post("/support/tickets", json{{"subject", "Kill switch"}, {"description", "?"}}).data;

        // No wait is needed between creating and reading: with a delay of 0 the ticket has been
        // answered by the time it is listed.
        const json listed = http->get("/support/tickets").data[0];
        COMPARE_JSON(listed["status"], json("waiting_user"));
        QVERIFY(listed["resolutionNote"].is_string());

        const json details = http->get("/support/tickets/" + QString::fromStdString(created["id"])).data;
        COMPARE_JSON(details["status"], json("waiting_user"));
        QCOMPARE(senders(details["messages"]), QStringList({"user", "system", "agent"}));
        // The note in the list is the text of the agent's last message, so the two have to be kept
        // the same.
        COMPARE_JSON(details["messages"].back()["body"], listed["resolutionNote"]);
        QVERIFY(isIsoTime(details["updatedAt"]));
    }

    void ticketsBelongToTheirAccount() {
        const auto owner = newAccount(*slowSupport_);
        const auto stranger = newAccount(*slowSupport_);
        const json created =
            owner->post("/support/tickets", json{{"subject", "Mine"}, {"description", "x"}}).data;

        COMPARE_JSON(stranger->get("/support/tickets").data, json::array());
        // Someone else's ticket gets the same 404 as an id that does not exist, so the answer does
        // not tell a stranger that the ticket is there.
        QCOMPARE(stranger->get("/support/tickets/" + QString::fromStdString(created["id"])).status, 404);
        QCOMPARE(owner->get("/support/tickets/no-such-ticket").status, 404);
    }

    void refusesBadTickets_data() {
        QTest::addColumn<QByteArray>("body");
        // A word the error message must contain, here the name of the field at fault. Without it,
        // a row could pass because the server objected to something else.
        QTest::addColumn<QByteArray>("mentions");
        QTest::newRow("no subject") << QByteArray(R"({"description":"d"})") << QByteArray("subject");
        QTest::newRow("blank subject")
            << QByteArray(R"({"subject":"  ","description":"d"})") << QByteArray("subject");
        QTest::newRow("no description") << QByteArray(R"({"subject":"s"})") << QByteArray("description");
        QTest::newRow("numeric description")
            << QByteArray(R"({"subject":"s","description":3})") << QByteArray("description");
        // The subject has 201 characters and the description is valid, so the length of the
        // subject is what gets refused.
        QTest::newRow("subject too long")
            << QByteArray(R"({"subject":")" + QByteArray(201, 's') + R"(","description":"d"})")
            << QByteArray("subject");
    }
    void refusesBadTickets() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, mentions);
        const auto http = newAccount(*slowSupport_);
        const HttpResult result = http->send("POST", "/api/v1/support/tickets", body, true);
        QCOMPARE(result.status, 400);
        // The response body is printed on failure, which shows what the server said instead of the
        // expected field name.
        QVERIFY2(QByteArray::fromStdString(result.data.value("message", "")).contains(mentions), result.body);
        COMPARE_JSON(http->get("/support/tickets").data, json::array());
    }

    void diagnosticsReportsReachTheAdminList() {
        // This client never logs in. Reports are accepted from it all the same, since a crash can
        // happen before anyone has signed in.
        SignedHttp anonymous(*slowSupport_);
        const json crash{{"message", "boom"},     {"stack", "#0 main\n  #1 start"},
                         {"context", "platform"}, {"platform", "macos"},
                         {"appVersion", "dev"},   {"kind", "crash"}};
        QCOMPARE(anonymous.post("/diagnostics/report", crash).status, 201);

        const auto signedIn = newAccount(*slowSupport_);
        // Falls back to empty text if the member is missing; the check further down makes sure
        // that a real id was compared.
        const std::string userId = signedIn->get("/users/me").data.value("id", "");
        // Leaves out the stack on purpose, to see how a report without one is listed.
        const json timeout{{"message", "connect watchdog timeout (no native status)"},
                           {"context", "vpn-watchdog"},
                           {"platform", "macos"},
                           {"appVersion", "dev"},
                           {"kind", "connect-timeout"}};
        QCOMPARE(signedIn->post("/diagnostics/report", timeout).status, 201);

        const HttpResult listed = anonymous.admin("GET", "/admin/diagnostics");
        QCOMPARE(listed.status, 200);
        QCOMPARE(listed.data.size(), std::size_t(2));
        // The newest report comes first. These are copies, so looking a member up with [] cannot
        // alter the answer itself.
        json newest = listed.data[0];
        json oldest = listed.data[1];
        for (const char* member : {"message", "context", "platform", "appVersion", "kind"}) {
            COMPARE_JSON(newest[member], timeout.at(member));
            COMPARE_JSON(oldest[member], crash.at(member));
        }
        // An optional member that was not sent stays absent, whereas the user id is always listed
        // and is null for a report sent without an account.
        QVERIFY(!newest.contains("stack"));
        COMPARE_JSON(oldest["stack"], crash.at("stack"));
        QVERIFY(!userId.empty());
        COMPARE_JSON(newest["userId"], json(userId));
        COMPARE_JSON(oldest["userId"], json(nullptr));
        QVERIFY(isIsoTime(newest["receivedAt"]));

        // Bad reports are refused and not stored; the list is for those with the admin token only.
        const QString report = QStringLiteral("/api/v1/diagnostics/report");
        // In turn: no message, a message that is an array, and a numeric kind beside a valid
        // message.
        QCOMPARE(anonymous.send("POST", report, R"({"context":"x"})", true).status, 400);
        QCOMPARE(anonymous.send("POST", report, R"({"message":["x"]})", true).status, 400);
        QCOMPARE(anonymous.send("POST", report, R"({"message":"m","kind":7})", true).status, 400);
        // The body is the report accepted at the start; what differs is the way it is sent, so the
        // 401 has nothing to do with its content.
        QCOMPARE(anonymous.send("POST", report, crash.dump().c_str(), false).status, 401);
        // Still two, so none of the four refused reports was stored.
        QCOMPARE(anonymous.admin("GET", "/admin/diagnostics").data.size(), std::size_t(2));
        // The same path that admin() reads successfully, requested without what admin() adds, is
        // forbidden.
        QCOMPARE(anonymous.send("GET", "/admin/diagnostics", {}, false).status, 403);
    }

    // The POST rows carry well-formed bodies, so a 401 cannot be mistaken for a complaint about
    // the content. Ticket 1001 need not exist: the account is checked before the ticket is looked
    // up, otherwise this row would give 404.
    void needsASignedInAccount_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("thread") << QByteArray("GET") << QStringLiteral("/api/v1/chat/thread") << QByteArray();
        QTest::newRow("send") << QByteArray("POST") << QStringLiteral("/api/v1/chat/message")
                              << QByteArray(R"({"body":"hi","channel":"app"})");
        QTest::newRow("agent status")
            << QByteArray("GET") << QStringLiteral("/api/v1/chat/agent-status") << QByteArray();
        QTest::newRow("tickets") << QByteArray("GET") << QStringLiteral("/api/v1/support/tickets")
                                 << QByteArray();
        QTest::newRow("new ticket") << QByteArray("POST") << QStringLiteral("/api/v1/support/tickets")
                                    << QByteArray(R"({"subject":"s","description":"d"})");
        QTest::newRow("ticket") << QByteArray("GET") << QStringLiteral("/api/v1/support/tickets/1001")
                                << QByteArray();
    }
    void needsASignedInAccount() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        SignedHttp anonymous(*slowSupport_);
        QCOMPARE(anonymous.send(method, path, body, true).status, 401);
        // Tries the same request again with a bearer the server did not issue; a meaningless token
        // must count for no more than none at all.
        anonymous.setBearer(QStringLiteral("not-a-token"));
        QCOMPARE(anonymous.send(method, path, body, true).status, 401);
    }
};

QTEST_GUILESS_MAIN(SupportContractTest)
#include "SupportContractTest.moc"
