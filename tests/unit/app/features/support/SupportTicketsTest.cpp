// The help centre's rules without a backend: how each status shows and whether it is news, how the
// backend's ticket list and records are read, and which ticket states count as unseen news once the user
// has opened some of them — kept in a real preference file across a restart.
#include "core/storage/PreferenceStore.h"
#include "features/support/domain/SeenTickets.h"
#include "features/support/domain/SupportTicket.h"
#include "features/support/domain/TicketStatus.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

namespace {

// A ticket in one line: id, subject, status, description and answer.
QString describe(const SupportTicket& ticket) {
    // Empty members keep their place between the bars: "2||open||" is ticket 2 with no subject,
    // status open, and neither description nor answer.
    return QStringList{ticket.id, ticket.subject, ticket.status, ticket.description, ticket.resolutionNote}
        .join(QLatin1Char('|'));
}

// Keeps the order of the list, so a comparison also catches tickets that were swapped.
QStringList describe(const QList<SupportTicket>& tickets) {
    QStringList described;
    for (const SupportTicket& ticket : tickets)
        described << describe(ticket);
    return described;
}

// Tickets written as "id:status" ("7" alone has no status).
QList<SupportTicket> ticketsFrom(const QStringList& written) {
    QList<SupportTicket> tickets;
    for (const QString& each : written) {
        json object{{"id", each.section(':', 0, 0).toStdString()}};
        // Without a colon the status member is left out altogether rather than set to an empty
        // text, so fromJson falls back to "open". Everything after the first colon counts as the
        // status.
        if (each.contains(':'))
            object["status"] = each.section(':', 1).toStdString();
        tickets << SupportTicket::fromJson(object);
    }
    return tickets;
}

} // namespace

class SupportTicketsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the chip's text key and tone and whether the status is news. Just two are: a
    // reply that waits for the user, and a resolution.
    void eachStatusHasItsChipAndNews_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("textKey");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("news");
        QTest::newRow("open") << "open"
                              << "ticketStatusOpen"
                              << "blue" << false;
        QTest::newRow("in progress") << "in_progress"
                                     << "ticketStatusInProgress"
                                     << "amber" << false;
        QTest::newRow("waiting for the user") << "waiting_user"
                                              << "ticketStatusReplyReceived"
                                              << "green" << true;
        QTest::newRow("resolved") << "resolved"
                                  << "ticketStatusResolved"
                                  << "green" << true;
        QTest::newRow("closed") << "closed"
                                << "ticketStatusClosed"
                                << "slate" << false;
        // An empty text key means there is no text for this status, so the word from the backend
        // has to be shown instead. The tone is then the neutral one also used for closed tickets.
        QTest::newRow("unknown shows its own word") << "escalated"
                                                    << ""
                                                    << "slate" << false;
        // The status is compared exactly: "resolved" is news on a green chip, while this spelling
        // is treated as unknown.
        QTest::newRow("letter case matters") << "Resolved"
                                             << ""
                                             << "slate" << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "slate" << false;
    }
    void eachStatusHasItsChipAndNews() {
        QFETCH(QString, status);
        QFETCH(QString, textKey);
        QFETCH(QString, tone);
        QFETCH(bool, news);
        const TicketStatus shown = TicketStatus::of(status);
        QCOMPARE(shown.textKey, textKey);
        // Compared by name, which covers toneName as well and makes a failure readable.
        QCOMPARE(TicketStatus::toneName(shown.tone), tone);
        QCOMPARE(shown.news, news);
    }

    // Two shapes hold tickets: a bare list, and an object with a list under "data". Valid JSON of
    // another shape gives an empty list, not an error.
    void ticketListsAreReadLeniently_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("tickets");
        // The second ticket has no status and reads as open.
        QTest::newRow("a list") << QByteArray(R"([{"id":"1","subject":"A","status":"resolved"},{"id":"2"}])")
                                << QStringList({"1|A|resolved||", "2||open||"});
        QTest::newRow("a list under data")
            << QByteArray(R"({"data":[{"id":"3","status":"closed"}],"total":1})")
            << QStringList({"3||closed||"});
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << QStringList();
        QTest::newRow("data not a list") << QByteArray(R"({"data":{"id":"1"}})") << QStringList();
        QTest::newRow("an object without data") << QByteArray(R"({"tickets":[{"id":"1"}]})") << QStringList();
        QTest::newRow("text") << QByteArray(R"("none")") << QStringList();
        QTest::newRow("null") << QByteArray("null") << QStringList();
        // Just the object survives. The empty list inside is skipped like the number, the text and
        // the null, and none of them ends the reading early.
        QTest::newRow("elements that are not objects are skipped")
            << QByteArray(R"([1,"2",null,[],{"id":"5"}])") << QStringList({"5||open||"});
    }
    void ticketListsAreReadLeniently() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, tickets);
        // The leniency is about shape, not syntax: json::parse throws on malformed text, so each
        // body above has to be valid JSON.
        QCOMPARE(describe(SupportTicket::listFromJson(json::parse(body.toStdString()))), tickets);
    }

    void ticketMembersAreReadAsText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("ticket");
        QTest::newRow("everything") << QByteArray(R"({"id":"42","subject":"VPN drops","status":"waiting_user",
                "description":"Every hour","resolutionNote":"Update the app"})")
                                    << "42|VPN drops|waiting_user|Every hour|Update the app";
        // The id becomes text even when it is sent as a number, so 42 and "42" name the same
        // ticket.
        QTest::newRow("numeric id, no subject, no status") << QByteArray(R"({"id":42})") << "42||open||";
        // A null status becomes "open", just as a missing one does, and a null subject or
        // description stays empty.
        QTest::newRow("null members are absent")
            << QByteArray(R"({"id":"1","subject":null,"status":null,"description":null})") << "1||open||";
        // Both fallbacks are present here and message wins; text is used only in the next row,
        // where it stands alone.
        QTest::newRow("the description falls back to message, then text")
            << QByteArray(R"({"id":"1","message":"From message","text":"From text"})")
            << "1||open|From message|";
        QTest::newRow("text when nothing else is there")
            << QByteArray(R"({"id":"1","text":"From text"})") << "1||open|From text|";
        QTest::newRow("the answer under its other name")
            << QByteArray(R"({"id":"1","resolution_note":"Snake case"})") << "1||open||Snake case";
        // The other name stands first in the body and still loses, so the order of the members
        // doesn't decide.
        QTest::newRow("the camel-case answer first")
            << QByteArray(R"({"id":"1","resolution_note":"B","resolutionNote":"A"})") << "1||open||A";
        QTest::newRow("unknown status kept as it is")
            << QByteArray(R"({"id":"1","status":"escalated"})") << "1||escalated||";
    }
    void ticketMembersAreReadAsText() {
        QFETCH(QByteArray, body);
        QFETCH(QString, ticket);
        QCOMPARE(describe(SupportTicket::fromJson(json::parse(body.toStdString()))), ticket);
    }

    // A ticket counts when its status is news and its exact "id:status" entry isn't among those
    // seen.
    void unseenNewsCountsNewsStatesNotOpened_data() {
        QTest::addColumn<QStringList>("tickets");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<int>("unseen");
        QTest::newRow("nothing listed") << QStringList() << QStringList() << 0;
        // Ticket 5 has no status, reads as open and so is no news either.
        QTest::newRow("no news statuses")
            << QStringList({"1:open", "2:in_progress", "3:closed", "4:escalated", "5"}) << QStringList() << 0;
        QTest::newRow("a reply and a resolution")
            << QStringList({"1:waiting_user", "2:resolved", "3:open"}) << QStringList() << 2;
        QTest::newRow("the reply opened")
            << QStringList({"1:waiting_user"}) << QStringList({"1:waiting_user"}) << 0;
        // An entry covers one state of a ticket, not the ticket itself: "1:waiting_user" is seen,
        // but "1:resolved" is new and counts.
        QTest::newRow("resolved after the reply was opened")
            << QStringList({"1:resolved"}) << QStringList({"1:waiting_user"}) << 1;
        // Entries have to match as a whole. "11:resolved" ends in "1:resolved", so a search for
        // part of the text would wrongly take ticket 1 as seen.
        QTest::newRow("another ticket's entry does not count")
            << QStringList({"1:resolved"}) << QStringList({"2:resolved", "11:resolved"}) << 1;
        QTest::newRow("an entry seen while open does not cover the reply")
            << QStringList({"1:waiting_user"}) << QStringList({"1:open", "1:in_progress"}) << 1;
    }
    void unseenNewsCountsNewsStatesNotOpened() {
        QFETCH(QStringList, tickets);
        QFETCH(QStringList, seen);
        QFETCH(int, unseen);
        // Each row gets a folder of its own, so no entries carry over. It is declared before the
        // store and therefore outlives it.
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        // The entries are written straight to the preference, without markSeen, so this tests the
        // reading and counting alone.
        QVERIFY(preferences.setStringList(SeenTickets::kPreferenceKey, seen));
        QCOMPARE(SeenTickets(preferences).unseenNews(ticketsFrom(tickets)), unseen);
    }

    // The same ticket seen in a news state stops counting, across a restart, until its state moves on.
    void seenStatesAreKeptOnceEachAcrossRestarts() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        {
            // The block ends the life of this store and its SeenTickets before a second store
            // opens the same path. What is found afterwards can only have come from the file.
            PreferenceStore preferences(path);
            SeenTickets seen(preferences);
            QCOMPARE(seen.unseenNews(ticketsFrom({"42:waiting_user"})), 1);
            QVERIFY(seen.markSeen("42", "waiting_user"));
            // Marking the same state twice succeeds both times but leaves a single entry, as the
            // stored list below shows.
            QVERIFY(seen.markSeen("42", "waiting_user"));
            // A state that is no news is recorded as well.
            QVERIFY(seen.markSeen("7", "open"));
            QCOMPARE(seen.unseenNews(ticketsFrom({"42:waiting_user"})), 0);
        }
        PreferenceStore preferences(path);
        SeenTickets seen(preferences);
        // Entries keep the order in which they were first marked.
        QCOMPARE(preferences.getStringList(SeenTickets::kPreferenceKey),
                 std::optional(QStringList({"42:waiting_user", "7:open"})));
        QCOMPARE(seen.unseenNews(ticketsFrom({"42:waiting_user"})), 0);
        // The ticket has moved on from the state that was seen, so it counts again.
        QCOMPARE(seen.unseenNews(ticketsFrom({"42:resolved"})), 1);
    }

    // A value of another type is as good as none: every news ticket counts, and marking starts afresh.
    void aDamagedEntryListCountsAsNothingSeen() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        // The text equals a valid entry on purpose: if it were taken for a list of one, the ticket
        // would count as seen and the next check would give 0.
        QVERIFY(preferences.setString(SeenTickets::kPreferenceKey, "42:waiting_user"));
        SeenTickets seen(preferences);
        QCOMPARE(seen.unseenNews(ticketsFrom({"42:waiting_user"})), 1);
        // Marking must succeed over the damaged value and leave a proper list that holds just the
        // new entry.
        QVERIFY(seen.markSeen("42", "waiting_user"));
        QCOMPARE(seen.entries(), QStringList({"42:waiting_user"}));
    }
};

QTEST_GUILESS_MAIN(SupportTicketsTest)
#include "SupportTicketsTest.moc"
