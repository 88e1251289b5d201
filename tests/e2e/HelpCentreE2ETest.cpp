// The help centre of the real client, opened from the profile drawer and driven through its automation
// socket against the devserver, whose team moves a new ticket on after a short delay: the ticket appears
// in the list as open; once the team has answered, the drawer's badge counts it the next time the drawer
// opens; opening the ticket shows the answer and clears the badge. Each step is kept as a screenshot.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The devserver's team picks a ticket up after this and answers after twice this.
constexpr int kTeamDelayMs = 3000;

void expectText(AutomationClient& client, const QString& objectName, const char* text) {
    const AutomationClient::Poll shown = client.waitFor(
        objectName, "text", [text](const json& value) { return value == text; }, kSettleLimit);
    QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
}

// Up and no longer sliding.
void waitUntilSettled(AutomationClient& client, const QString& sheet) {
    const AutomationClient::Poll up = client.waitFor(sheet, "shown", isTrue, kSettleLimit);
    QVERIFY2(up.satisfied, describe(up.lastAnswer));
    const AutomationClient::Poll settled = client.waitFor(sheet, "settled", isTrue, kSettleLimit);
    QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
}

} // namespace

class HelpCentreE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aTicketsAnswerIsNewsUntilItIsOpened() {
        const std::unique_ptr<ClientSession> session =
            signedInSession({.devServerArguments = {"--support-delay-ms", QString::number(kTeamDelayMs)},
                             .systemLocale = "en_US.UTF-8"});
        if (!session)
            return;
        AutomationClient& client = session->automation();

        openHelp(client);
        if (QTest::currentTestFailed())
            return;
        const AutomationClient::Poll empty = client.waitForVisible("helpTicketsEmpty", kSettleLimit);
        QVERIFY2(empty.satisfied, describe(empty.lastAnswer));

        QString id;
        createTicket(*session, id);
        if (QTest::currentTestFailed())
            return;
        expectText(client, "ticketStatus_" + id, "Open");
        keepScreen(*session, "e2e-help-ticket-open.png");
        backHome(client);
        if (QTest::currentTestFailed())
            return;

        waitForTheBadge(client);
        if (QTest::currentTestFailed())
            return;
        keepScreen(*session, "e2e-help-drawer-badge.png");

        helpFromTheOpenDrawer(client);
        if (QTest::currentTestFailed())
            return;
        expectText(client, "ticketStatus_" + id, "Reply received");
        clickWhenShown(client, "ticket_" + id);
        waitUntilSettled(client, "ticketSheet");
        expectText(client, "ticketSheetStatus", "Reply received");
        expectText(client, "ticketSheetSubject", "Tunnel drops every hour");
        QVERIFY(isTrue(client.visible("ticketSheetResponse").value("value", json())));
        QVERIFY(textOf(client, "ticketSheetResponseText").contains("Tunnel drops every hour"));
        keepScreen(*session, "e2e-help-ticket-answered.png");
        clickWhenShown(client, "ticketSheetClose");
        const AutomationClient::Poll closed = client.waitFor("ticketSheet", "visible", isFalse, kSettleLimit);
        QVERIFY2(closed.satisfied, describe(closed.lastAnswer));
        backHome(client);
        if (QTest::currentTestFailed())
            return;

        openDrawer(client);
        const AutomationClient::Poll cleared =
            client.waitFor("drawerHelpBadge", "visible", isFalse, kSettleLimit);
        QVERIFY2(cleared.satisfied, describe(cleared.lastAnswer));
    }

private:
    static void openHelp(AutomationClient& client) {
        openFromDrawer(client, "drawerHelpAndSupport", "/help");
    }

    // Until the drawer has gone, it takes the clicks meant for the page.
    static void helpFromTheOpenDrawer(AutomationClient& client) {
        clickWhenShown(client, "drawerHelpAndSupport");
        QCOMPARE(route(client, "/help", "/home"), QStringList({"/help"}));
        const AutomationClient::Poll closed =
            client.waitFor("profileDrawer", "visible", isFalse, kSettleLimit);
        QVERIFY2(closed.satisfied, describe(closed.lastAnswer));
    }

    static void backHome(AutomationClient& client) {
        clickWhenShown(client, "helpBack");
        QCOMPARE(route(client, "/home", "/help"), QStringList({"/home"}));
    }

    // Through the new-ticket sheet; id becomes that of the ticket the list then shows.
    static void createTicket(ClientSession& session, QString& id) {
        AutomationClient& client = session.automation();
        clickWhenShown(client, "helpNewTicket");
        waitUntilSettled(client, "newTicketSheet");
        fillWhenShown(client,
                      {{"ticketSubject", "  Tunnel drops every hour "},
                       {"ticketMessage", "Since the last update the tunnel drops about once an hour."}});
        keepScreen(session, "e2e-help-new-ticket.png");
        clickWhenShown(client, "ticketSubmit");
        const AutomationClient::Poll created = client.waitFor(
            "messageBar", "text",
            [](const json& text) { return text == "Ticket created — we'll get back to you."; }, kSettleLimit);
        QVERIFY2(created.satisfied, describe(created.lastAnswer));
        const AutomationClient::Poll gone =
            client.waitFor("newTicketSheet", "visible", isFalse, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
        const AutomationClient::Poll listed = client.waitFor(
            "helpTicketsList", "count", [](const json& count) { return count == 1; }, kSettleLimit);
        QVERIFY2(listed.satisfied, describe(listed.lastAnswer));
        const json tickets = value(client, "helpTicketsList", "model");
        QVERIFY2(tickets.is_array() && !tickets.empty() && tickets[0].value("id", json()).is_string() &&
                     tickets[0].value("subject", json()) == "Tunnel drops every hour",
                 describe(tickets));
        id = QString::fromStdString(tickets[0]["id"].get<std::string>());
    }

    // The badge is counted when the drawer opens, so until the team has answered the drawer is left for
    // the help centre and back, and opened again.
    static void waitForTheBadge(AutomationClient& client) {
        const QDeadlineTimer deadline(std::chrono::milliseconds(2 * kTeamDelayMs) + kRouteLimit);
        for (;;) {
            openDrawer(client);
            if (QTest::currentTestFailed())
                return;
            const AutomationClient::Poll counted = client.waitFor(
                "drawerHelpBadge", "text", [](const json& text) { return text == "1"; },
                std::chrono::milliseconds(1500));
            if (counted.satisfied) {
                QVERIFY(isTrue(client.visible("drawerHelpBadge").value("value", json())));
                return;
            }
            if (deadline.hasExpired()) {
                QFAIL(describe(counted.lastAnswer).constData());
            }
            helpFromTheOpenDrawer(client);
            if (QTest::currentTestFailed())
                return;
            backHome(client);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(HelpCentreE2ETest)
#include "HelpCentreE2ETest.moc"
