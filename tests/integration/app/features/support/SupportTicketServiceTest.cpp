// The support tickets' backend calls through the real ApiClient against a loopback server: what the list
// and a ticket's details decode to, what a new ticket puts on the wire, which answers fail a call, and the
// drawer's count of unseen news over the list the server answers and the seen states in a real preference
// file — where any failure counts as no news.
#include "features/support/infrastructure/SupportTicketService.h"

#include "Await.h"
#include "JsonCompare.h"
#include "LoopbackAppConfig.h"
#include "TestHttpServer.h"
#include "core/error/Failure.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/support/application/UnseenTicketNews.h"
#include "features/support/domain/SeenTickets.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The details tests append an encoded id to this path, and refusalsFailTheCall compares with it to
// tell a list call from a details call.
const QByteArray kTickets = "/api/v1/support/tickets";

// Gives back the Failure a call threw, or nothing if it succeeded, so that refusalsFailTheCall can
// compare list(), details() and create() in the same way although their results differ.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> call) {
    try {
        await(std::move(call));
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure;
    }
}

// Reduces each ticket to "id:status" in list order, so one comparison covers the number of
// tickets, their order and both fields.
QStringList idsAndStatuses(const QList<SupportTicket>& tickets) {
    QStringList described;
    for (const SupportTicket& ticket : tickets)
        described << ticket.id + ':' + ticket.status;
    return described;
}

} // namespace

// Needed for the Failure column of refusalsFailTheCall, since test data is stored and fetched by
// meta type.
Q_DECLARE_METATYPE(Failure)

class SupportTicketServiceTest : public QObject {
    Q_OBJECT
public:
    explicit SupportTicketServiceTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // Runs once for all tests. The storage is emptied before the client uses it, so the calls
    // start without stored tokens.
    void initTestCase() {
        storage_ = std::make_shared<SecureStorage>();
        await(storage_->clearAll());
        service_ = std::make_shared<SupportTicketService>(std::make_shared<ApiClient>(storage_));
    }

    // The tickets may come as a bare array or under "data". Any other object, or a null under
    // "data", is an empty list and not an error.
    void theListIsReadInEitherShape_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("tickets");
        // The second ticket has no status and must read as "open", and the server's order is kept:
        // 2 comes before 1.
        QTest::newRow("a list") << QByteArray(R"([{"id":"2","status":"resolved"},{"id":"1"}])")
                                << QStringList({"2:resolved", "1:open"});
        // The id is a number here and has to come out as the text "9".
        QTest::newRow("under data") << QByteArray(R"({"data":[{"id":9,"status":"closed"}]})")
                                    << QStringList({"9:closed"});
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << QStringList();
        QTest::newRow("something else") << QByteArray(R"({"ok":true})") << QStringList();
    }
    void theListIsReadInEitherShape() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, tickets);
        server_.route("GET", kTickets, CannedResponse{200, body});
        QCOMPARE(idsAndStatuses(await(service_->list())), tickets);
    }

    void detailsAreReadFromTheTicketsOwnPath_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        // The answer has no "description"; the text is taken from "message".
        QTest::newRow("an object") << "42" << kTickets + "/42"
                                   << QByteArray(R"({"id":"42","message":"From details"})") << "From details";
        QTest::newRow("not an object") << "42" << kTickets + "/42" << QByteArray(R"(["x"])") << "(none)";
        // The id has to stay one path segment, so its slash is sent as %2F and its space as %20.
        // Unescaped, the slash would make "a" and "b c" two segments. The ticket has no text, so
        // the description is empty.
        QTest::newRow("an id that is not one path segment")
            << "a/b c" << kTickets + "/a%2Fb%20c" << QByteArray(R"({"id":"a/b c"})") << "";
    }
    void detailsAreReadFromTheTicketsOwnPath() {
        QFETCH(QString, id);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        server_.route("GET", path, CannedResponse{200, body});
        const std::optional<SupportTicket> details = await(service_->details(id));
        // Keeps two cases apart: "(none)" means that no ticket was decoded at all, while an empty
        // text means a ticket without a description.
        QCOMPARE(details ? details->description : QStringLiteral("(none)"), description);
        // Checks the path as it was sent, still encoded, against the one the row expects.
        QCOMPARE(server_.requests().last().path, path);
    }

    void createPostsSubjectAndDescription() {
        // The created ticket's id and the extra member are of no concern to create(), which only
        // has to succeed.
        server_.route("POST", kTickets, CannedResponse{201, R"({"id":"77","unexpected":["answer"]})"});
        // Requests add up over the whole run, so the count is compared with its value just before
        // the call.
        const int before = server_.count("POST", kTickets);
        await(service_->create(QStringLiteral("VPN \"drops\""), QStringLiteral("Every hour — ünïcode")));
        QCOMPARE(server_.count("POST", kTickets), before + 1);
        COMPARE_JSON(json::parse(server_.requests().last().body.toStdString()),
                     json({{"subject", "VPN \"drops\""}, {"description", "Every hour — ünïcode"}}));
    }

    // Every row routes one refusal and names the failure it must become. The 503 and the 400 keep
    // the server's message, while the 404 becomes a NotFoundFailure without it.
    void refusalsFailTheCall_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Failure>("expected");
        QTest::newRow("list, server error")
            << QByteArray("GET") << kTickets << 503 << QByteArray(R"({"message":"Down for maintenance"})")
            << Failure(ServerFailure("Down for maintenance"));
        QTest::newRow("details, unknown ticket")
            << QByteArray("GET") << kTickets + "/404" << 404
            << QByteArray(R"({"message":"Ticket not found"})") << Failure(NotFoundFailure());
        QTest::newRow("create, refused")
            << QByteArray("POST") << kTickets << 400 << QByteArray(R"({"message":"subject is required"})")
            << Failure(ValidationFailure("subject is required"));
    }
    void refusalsFailTheCall() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Failure, expected);
        server_.route(method, path, CannedResponse{status, body});
        // Picks the call from the row: POST creates, the bare tickets path lists, and any other
        // path asks for details. The id is the last path segment, so "/api/v1/support/tickets/404"
        // asks for ticket "404".
        const std::optional<Failure> failure =
            method == "POST"   ? failureOf(service_->create("S", "D"))
            : path == kTickets ? failureOf(service_->list())
                               : failureOf(service_->details(QString::fromLatin1(path.split('/').last())));
        QCOMPARE(failure, expected);
    }

    // Each row pairs an answer with the seen states already stored, and gives the number of
    // tickets that still have news.
    void theUnseenCountFollowsTheListAndTheSeenStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<int>("unseen");
        // Tickets 1 and 2 have states that count as news; ticket 3 has no status and does not
        // count, so three tickets give at most 2.
        const QByteArray three =
            R"({"data":[{"id":"1","status":"waiting_user"},{"id":"2","status":"resolved"},{"id":"3"}]})";
        QTest::newRow("two with news") << 200 << three << QStringList() << 2;
        QTest::newRow("one of them opened") << 200 << three << QStringList({"2:resolved"}) << 1;
        // Ticket 1 was seen as in_progress but is now waiting_user. The stored state no longer
        // matches, so it counts again and the result stays 2.
        QTest::newRow("opened before its reply") << 200 << three << QStringList({"1:in_progress"}) << 2;
        QTest::newRow("data null") << 200 << QByteArray(R"({"data":null})") << QStringList() << 0;
        // A failed or unreadable answer has to end in 0 and not in an exception, which would
        // escape the await() in the test.
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"Busy"})") << QStringList() << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringList() << 0;
    }
    void theUnseenCountFollowsTheListAndTheSeenStates() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, seen);
        QFETCH(int, unseen);
        // A new folder for each row, so no seen states carry over. It is declared before the store
        // and so removed after it.
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        // Written before the count is asked for, in the same "id:status" form that the rows use.
        QVERIFY(preferences.setStringList(SeenTickets::kPreferenceKey, seen));
        server_.route("GET", kTickets, CannedResponse{status, body});
        UnseenTicketNews news(service_, preferences);
        QCOMPARE(await(news.unseenCount()), unseen);
    }

private:
    TestHttpServer& server_;
    std::shared_ptr<SecureStorage> storage_;
    // Shared because UnseenTicketNews is given the same service that the other tests call
    // directly.
    std::shared_ptr<SupportTicketService> service_;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    // Has to follow the server's start and come before qExec, where initTestCase builds the
    // ApiClient.
    initializeAppConfigFor(server);
    SupportTicketServiceTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "SupportTicketServiceTest.moc"
