// The help centre's view model over the real ticket calls against a loopback server: the list it shows
// (and that only the latest fetch counts), opening a ticket — seen in the real preference file, its
// details or the listed record when they fail — and a new ticket: trimmed, not sent while blank or while
// one is on its way, with the message bar's answer either way.
#include "features/support/presentation/HelpViewModel.h"

#include "Await.h"
#include "JsonCompare.h"
#include "LoopbackAppConfig.h"
#include "RecordingNavigator.h"
#include "TestHttpServer.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/widgets/MessageBar.h"
#include "features/support/infrastructure/SupportTicketService.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const QByteArray kTickets = "/api/v1/support/tickets";
// The three records differ on purpose: the first is complete, the second has no subject and a
// status without a label of its own, and the third has no status. The third is expected to show as
// open and the second to keep its raw status, with an empty statusKey and the slate tone.
const QByteArray kListed = R"([
    {"id":"1","subject":"Tunnel drops","status":"waiting_user","description":"Listed text",
     "resolutionNote":"Listed answer"},
    {"id":"2","status":"escalated"},
    {"id":"3","subject":"Billing"}])";

// Each tile as "id|subject|status|statusKey|tone".
QStringList tiles(const HelpViewModel& model) {
    QStringList shown;
    for (const QVariant& tile : model.tickets()) {
        const QVariantMap map = tile.toMap();
        // A key missing from the map reads as an empty string, so an absent field shows as nothing
        // between two bars, as in "2||escalated||slate".
        shown << QStringList{map["id"].toString(), map["subject"].toString(), map["status"].toString(),
                             map["statusKey"].toString(), map["tone"].toString()}
                     .join('|');
    }
    return shown;
}

} // namespace

// The cases share one server and one service, while the preference file and the navigator are
// replaced before each run. A model starts its first fetch in its constructor, so a case that
// needs a special list answer must set the route before it builds the model. Results arrive
// through the event loop, which is why most checks wait with the QTRY macros.
class HelpViewModelTest : public QObject {
    Q_OBJECT
public:
    explicit HelpViewModelTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // Qt Test runs this once, before the first case. The storage is emptied before the client is
    // built on it, so nothing stored by an earlier run affects the requests.
    void initTestCase() {
        auto storage = std::make_shared<SecureStorage>();
        await(storage->clearAll());
        service_ = std::make_shared<SupportTicketService>(std::make_shared<ApiClient>(storage));
    }

    // Runs before each case and each data row. A fresh preference file matters because the seen
    // tickets are compared as a whole list, and one entry left from another case would break that.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        navigator_ = RecordingNavigator();
        // Cases replace this route with their own answers, so the default list has to be put back
        // each time.
        server_.route("GET", kTickets, CannedResponse{200, kListed});
        // The message bar is a single instance for the whole process; a message left by one case
        // would fail the next one that expects it hidden.
        MessageBar::instance().hide();
    }

    void openingFetchesTheList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("three tickets")
            << 200 << kListed
            << QStringList({"1|Tunnel drops|waiting_user|ticketStatusReplyReceived|green",
                            "2||escalated||slate", "3|Billing|open|ticketStatusOpen|blue"});
        QTest::newRow("data null") << 200 << QByteArray(R"({"data":null})") << QStringList();
        // The failure looks the same as an empty list: no tiles, empty() true and no message in
        // the bar.
        QTest::newRow("a failed fetch shows no tickets")
            << 503 << QByteArray(R"({"message":"Down"})") << QStringList();
    }
    void openingFetchesTheList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, shown);
        server_.route("GET", kTickets, CannedResponse{status, body});
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        // The constructor has already started the fetch, and no event loop has run since, so the
        // model must still be waiting here.
        QVERIFY(model.loading());
        // While the answer is pending the list has no tiles, yet empty() must stay false, or the
        // page would claim there are no tickets before it knows.
        QVERIFY(!model.empty());
        QTRY_VERIFY(!model.loading());
        QCOMPARE(tiles(model), shown);
        QCOMPARE(model.empty(), shown.isEmpty());
        QVERIFY(!MessageBar::instance().isShown());
    }

    // The answer to an earlier fetch that arrives after a later one's is dropped. The server holds the
    // first answer until the second is shown, and the third until the first has gone out.
    void onlyTheLatestFetchCounts() {
        // The handler blocks in the first call while the second is answered and the test goes on,
        // so it runs on threads other than the test's. That is why the shared counter and flag are
        // atomic.
        std::atomic<int> calls = 0;
        std::atomic<bool> firstSent = false;
        QSemaphore gate;
        // A failed check returns early from the function, which would leave the first call waiting
        // on the gate. The guard opens it on that path too; on the normal path it adds a spare
        // permit that nobody takes.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        server_.route("GET", kTickets, [&](const RecordedRequest&) {
            const int call = ++calls;
            if (call == 1) {
                gate.acquire();
                firstSent = true;
                return CannedResponse{200, R"([{"id":"first"}])"};
            }
            // The second call skips this wait, since it has to be answered while the first is
            // still held. The third waits until the first has passed the gate.
            while (call > 2 && !firstSent)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return CannedResponse{200, call == 2 ? R"([{"id":"second"}])" : R"([{"id":"third"}])"};
        });
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        QStringList shownIds;
        // Ids are collected at each change, because a stale "first" that was shown briefly and
        // then replaced by "third" would go unnoticed in the final list.
        connect(&model, &HelpViewModel::changed, &model, [&] {
            for (const QVariant& tile : model.tickets())
                shownIds << tile.toMap()["id"].toString();
        });
        // The model's own fetch must have reached the server before the refresh, or the two
        // requests could be numbered the other way round.
        QTRY_COMPARE(calls.load(), 1);
        model.refresh();
        QTRY_COMPARE(tiles(model), QStringList({"second||open|ticketStatusOpen|blue"}));
        // Opening the gate lets the stale answer travel while a newer fetch is pending, which is
        // when it could do harm. The list still shows "second" at this point and must go straight
        // to "third".
        gate.release();
        model.refresh();
        QTRY_COMPARE(tiles(model), QStringList({"third||open|ticketStatusOpen|blue"}));
        QVERIFY(!model.loading());
        QVERIFY2(!shownIds.contains("first"), qPrintable(shownIds.join(' ')));
    }

    void openingATicketShowsItsDetailsOrTheListedRecord_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("answer");
        // This row uses the other field names, "message" and "resolution_note", which have to end
        // up as description and resolutionNote.
        QTest::newRow("details") << 200
                                 << QByteArray(
                                        R"({"id":"1","subject":"Tunnel drops hourly","status":"resolved",
                "message":"Detailed text","resolution_note":"Detailed answer"})")
                                 << "Tunnel drops hourly"
                                 << "Detailed text"
                                 << "Detailed answer";
        // Once the details are an object, nothing is filled in from the listed record: the missing
        // subject stays empty, and the white-space answer becomes empty instead of "Listed
        // answer".
        QTest::newRow("details with a blank answer")
            << 200 << QByteArray(R"({"id":"1","description":"Detailed text","resolutionNote":"  \n "})") << ""
            << "Detailed text"
            << "";
        // A successful status is not enough: an array in place of an object falls back to the
        // listed record, just as the 500 below does.
        QTest::newRow("details not an object") << 200 << QByteArray("[]") << "Tunnel drops"
                                               << "Listed text"
                                               << "Listed answer";
        QTest::newRow("details failed") << 500 << QByteArray(R"({"message":"Busy"})") << "Tunnel drops"
                                        << "Listed text"
                                        << "Listed answer";
    }
    void openingATicketShowsItsDetailsOrTheListedRecord() {
        QFETCH(int, status);
        QFETCH(QByteArray, details);
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QString, answer);
        server_.route("GET", kTickets + "/1", CannedResponse{status, details});
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        // The ticket is opened from its listed record, so the list has to be there first.
        QTRY_VERIFY(!model.tickets().isEmpty());
        QSignalSpy opened(&model, &HelpViewModel::ticketOpened);
        model.openTicket("1");
        // Seen as listed at once, before the details answer.
        QCOMPARE(preferences_->getStringList("support_seen_tickets"),
                 std::optional(QStringList({"1:waiting_user"})));
        QTRY_COMPARE(opened.count(), 1);
        const QVariantMap ticket = model.ticket();
        QCOMPARE(ticket["subject"].toString(), subject);
        QCOMPARE(ticket["description"].toString(), description);
        QCOMPARE(ticket["resolutionNote"].toString(), answer);
        // The chip shows the state the user tapped, whatever the details say.
        QCOMPARE(ticket["statusKey"].toString(), QString("ticketStatusReplyReceived"));
        // A resolved ticket is green as well, so in the first row it is the statusKey above, not
        // the tone, that tells the listed state from the one in the details.
        QCOMPARE(ticket["tone"].toString(), QString("green"));
    }

    // The seen list holds "id:status" entries, so opening ticket 2 twice in the same state must
    // leave a single "2:escalated". The unknown id must add no entry.
    void openingTheSameStateTwiceStoresItOnce() {
        server_.route("GET", kTickets + "/2", CannedResponse{200, R"({"id":"2","status":"escalated"})"});
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        QTRY_VERIFY(!model.tickets().isEmpty());
        QSignalSpy opened(&model, &HelpViewModel::ticketOpened);
        model.openTicket("2");
        model.openTicket("2");
        model.openTicket("unknown");
        // Two openings of one ticket may be announced once or twice; the case accepts both.
        QTRY_VERIFY(opened.count() >= 1);
        QCOMPARE(preferences_->getStringList("support_seen_tickets"),
                 std::optional(QStringList({"2:escalated"})));
        QCOMPARE(model.ticket()["status"].toString(), QString("escalated"));
        QCOMPARE(model.ticket()["statusKey"].toString(), QString());
        QCOMPARE(model.ticket()["tone"].toString(), QString("slate"));
    }

    void aClosedSheetFetchesTheListAgain() {
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        QTRY_VERIFY(!model.loading());
        // The route changes after the first list has loaded, so the resolved tile can come only
        // from the fetch that ticketClosed() starts.
        server_.route("GET", kTickets, CannedResponse{200, R"([{"id":"1","status":"resolved"}])"});
        model.ticketClosed();
        QTRY_COMPARE(tiles(model), QStringList({"1||resolved|ticketStatusResolved|green"}));
    }

    void blankFieldsSendNothing_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::newRow("subject of spaces") << "   "
                                           << "It drops";
        QTest::newRow("description of white space") << "Drops"
                                                    << " \n\t ";
        QTest::newRow("both empty") << ""
                                    << "";
    }
    void blankFieldsSendNothing() {
        QFETCH(QString, subject);
        QFETCH(QString, description);
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        // The server is shared by all cases and may already have counted posts, so counts are
        // compared with a value taken just before.
        const int before = server_.count("POST", kTickets);
        model.submit(subject, description);
        QVERIFY(!model.submitting());
        QCOMPARE(server_.count("POST", kTickets), before);
    }

    void aCreatedTicketClosesTheSheetAndFetchesTheList() {
        server_.route("POST", kTickets, CannedResponse{201, R"({"id":"4"})", "application/json", 200});
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        // The model's first fetch must be over before the list requests are counted, or it could
        // be mistaken for the one that follows a created ticket.
        QTRY_VERIFY(!model.loading());
        QSignalSpy created(&model, &HelpViewModel::ticketCreated);
        const int posts = server_.count("POST", kTickets);
        const int lists = server_.count("GET", kTickets);
        model.submit("  VPN drops  ", "\n Every hour \n");
        QVERIFY(model.submitting());
        // A second tap while the first is on its way sends nothing.
        model.submit("VPN drops", "Every hour");
        QTRY_COMPARE(created.count(), 1);
        QVERIFY(!model.submitting());
        QCOMPARE(server_.count("POST", kTickets), posts + 1);
        // The expected body has no outer white space, which shows that both fields were trimmed
        // before sending.
        COMPARE_JSON(json::parse(lastPost().body.toStdString()),
                     json({{"subject", "VPN drops"}, {"description", "Every hour"}}));
        QTRY_COMPARE(server_.count("GET", kTickets), lists + 1);
        QVERIFY(MessageBar::instance().isShown());
        QVERIFY(!MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Ticket created — we'll get back to you."));
    }

    // The bar shows the app's own text and not the server's "Try later". Without ticketCreated the
    // sheet stays open, and the list is not fetched again.
    void aRefusedTicketKeepsTheSheetAndSaysSo() {
        server_.route("POST", kTickets, CannedResponse{503, R"({"message":"Try later"})"});
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        QTRY_VERIFY(!model.loading());
        QSignalSpy created(&model, &HelpViewModel::ticketCreated);
        const int lists = server_.count("GET", kTickets);
        model.submit("VPN drops", "Every hour");
        QTRY_VERIFY(!model.submitting());
        QVERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Could not create ticket. Try again."));
        QCOMPARE(created.count(), 0);
        QCOMPARE(server_.count("GET", kTickets), lists);
    }

    void theChatAndTheWayBack() {
        HelpViewModel model(service_, *preferences_, navigator_.navigator());
        model.openChat();
        model.back();
        QCOMPARE(navigator_.visited(), QStringList({"push /support", "back /home"}));
    }

private:
    // Searches from the newest request backwards, because list fetches may have been recorded
    // after the post. Without any post it returns an empty record, whose body json::parse would
    // reject with an exception.
    RecordedRequest lastPost() const {
        const QList<RecordedRequest> all = server_.requests();
        for (auto request = all.crbegin(); request != all.crend(); ++request) {
            if (request->method == "POST")
                return *request;
        }
        return {};
    }

    // Owned by main, which declares it before the test object, so it outlives every case.
    TestHttpServer& server_;
    std::shared_ptr<SupportTicketService> service_;
    // Declared before the store, so on destruction the store goes first and its directory after
    // it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    RecordingNavigator navigator_;
};

// The order matters: Qt's networking needs the application object, the configuration needs the
// running server, and initTestCase builds the client once the configuration is set. The exit code
// is the one from qExec, so a failed check fails the run.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    HelpViewModelTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "HelpViewModelTest.moc"
