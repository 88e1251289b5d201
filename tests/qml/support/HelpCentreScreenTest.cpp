// The help centre in the root view, offscreen, with its real view model and ticket calls against a
// loopback server: the tiles with each status's chip and colour, the empty list, a ticket's sheet with the
// team's answer, a new ticket sent, refused or not sent at all, the way to the chat, and the profile
// drawer's badge counting unseen news again each time the drawer opens. Every scenario fails on a QML
// warning; the screenshots of the help centre and an open ticket go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "LoopbackAppConfig.h"
#include "RootViewHarness.h"
#include "TestHttpServer.h"
#include "core/di/ServiceRegistry.h"
#include "core/i18n/LocaleCubit.h"
#include "core/network/ApiClient.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/support/application/UnseenTicketNews.h"
#include "features/support/infrastructure/SupportTicketService.h"
#include "features/support/presentation/HelpViewModel.h"
#include "features/vpn/presentation/HomeViewModel.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
// Most scenarios run at this desktop size. The narrow one below serves the drawer scenario and
// some of the screenshots.
const QSize kWide(1280, 800);
const QSize kNarrow(420, 860);
// The same path answers GET with the list and POST with a new ticket, so the request counts below
// are told apart by method. A single ticket's details sit one level down, as in /101.
const QByteArray kTickets = "/api/v1/support/tickets";

// One ticket in each status, the newest first as the backend lists them.
const QByteArray kListed = R"({"data":[
    {"id":"101","subject":"VPN disconnects every hour on Wi-Fi","status":"waiting_user",
     "description":"Since the last update the tunnel drops about once an hour.",
     "resolutionNote":"Thanks for your patience. Please update to the latest version and reconnect."},
    {"id":"102","subject":"Refund for the yearly plan","status":"in_progress"},
    {"id":"103","subject":"Cannot reach servers in Japan","status":"open"},
    {"id":"104","subject":"Invoice address is wrong","status":"resolved","resolutionNote":"Fixed."},
    {"id":"105","subject":"Old question","status":"closed"},
    {"id":"106","subject":"Escalated to engineering","status":"escalated"},
    {"id":"107","status":"open"}]})";

// Stands in for every route whose page these scenarios only need to arrive at, not use.
QUrl standIn() {
    return QUrl(QStringLiteral("qrc:/help-test/StandInPage.qml"));
}

// The chip colours in the theme on screen.
QColor toneColour(const QString& tone) {
    // Reads the theme at the moment of the call, so a scenario has to set its theme first. With
    // "blue", for example, the dark theme gives #60A5FA and the light one #2563EB.
    const AppTheme& theme = *serviceRegistry().get<AppTheme>();
    if (tone == "green")
        return theme.success();
    if (tone == "amber")
        return theme.warning();
    if (tone == "blue")
        return QColor(theme.dark() ? "#60A5FA" : "#2563EB");
    // "slate" has no branch of its own: it ends here, as would a misspelt tone.
    return QColor(theme.dark() ? "#94A3B8" : "#475569");
}

} // namespace

// One harness, server and preference file serve the whole run, while the view is opened and closed
// around every scenario and data row. What a scenario changes in the shared parts has to be put
// back in init(), or it leaks into the next one.
class HelpCentreScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Comes before the harness is built, so that the config already points at the loopback
        // server when the first ApiClient is made.
        initializeAppConfigFor(server_);
        repository_->restoredUser = testUser(kEmail);
        // A file in the temporary directory keeps the run away from any preferences already on the
        // machine.
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        // root_ is still empty while this constructor runs. routes() can be called that early
        // because it only stores the factory that reads root_ and does not read root_ itself.
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            .signedInEmail = kEmail,
            .preferences = preferences_.get(),
            .registerMore =
                [this](ServiceRegistry& registry) {
                    // The real service and client are used, so requests go over HTTP to the
                    // loopback server. SecureStorage is looked up when the factory runs, so it
                    // need not be registered before this line.
                    registry.registerLazySingleton<SupportTicketService>([&registry] {
                        return std::make_shared<SupportTicketService>(
                            std::make_shared<ApiClient>(registry.get<SecureStorage>()));
                    });
                    // The badge's counter gets the same ticket service and preference store as the
                    // help page's view model. That link is what lets opening a ticket on the page
                    // lower the number in the drawer.
                    registry.registerLazySingleton<SupportNews>([this, &registry] {
                        return std::make_shared<UnseenTicketNews>(registry.get<SupportTicketService>(),
                                                                  *preferences_);
                    });
                },
        });
    }

    // Takes the harness down while the server, the preferences and the account it was given still
    // exist.
    void cleanupTestCase() { root_.reset(); }

    // Qt Test runs this before each data row too, not just once per function.
    void init() {
        RootViewHarness::failOnWarnings();
        // Forgets which tickets were seen. Without this a ticket opened in one scenario would be
        // missing from the badge count in a later one.
        QVERIFY(preferences_->remove("support_seen_tickets"));
        // Scenarios replace these replies, with a 503 or an empty list for instance, so both go
        // back to the defaults before the view opens.
        server_.route("GET", kTickets, CannedResponse{200, kListed});
        server_.route("POST", kTickets, CannedResponse{201, R"({"id":"108"})"});
        // The bar is one instance for the whole process. Left up by an earlier scenario, it would
        // satisfy isShown() before the new message had arrived.
        MessageBar::instance().hide();
        QVERIFY(root_->openView());
    }

    // Also runs after a failed scenario. The view is closed before the warnings are collected, so
    // those raised while the pages are torn down count as well.
    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void eachTicketShowsItsSubjectAndStatus_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void eachTicketShowsItsSubjectAndStatus() {
        QFETCH(QString, theme);
        // Set before the page opens; toneColour() later reads the same theme to work out the
        // expected chip colours.
        serviceRegistry().get<ThemeCubit>()->setTheme(theme == "light" ? ThemeCubit::Mode::Light
                                                                       : ThemeCubit::Mode::Dark);
        openHelp(kWide);
        // The list arrives asynchronously, so this waits for all seven tickets of kListed before
        // any chip is looked up.
        QTRY_COMPARE(root_->find("helpTicketsList")->property("count").toInt(), 7);
        QVERIFY(!root_->shown("helpTicketsEmpty"));
        // The chip is worded for the reader: waiting_user means the team has answered, hence
        // "Reply received". A status the app does not know, "escalated" on 106, is shown as it
        // came and in slate.
        const QList<std::tuple<QString, QString, QString>> expected{
            {"101", "Reply received", "green"},
            {"102", "In progress", "amber"},
            {"103", "Open", "blue"},
            {"104", "Resolved", "green"},
            {"105", "Closed", "slate"},
            {"106", "escalated", "slate"},
            {"107", "Open", "blue"},
        };
        for (const auto& [id, text, tone] : expected) {
            QQuickItem* chip = root_->item("ticketStatus_" + id);
            // Names the ticket on failure, as the loop would otherwise not tell which of the seven
            // had no chip.
            QVERIFY2(chip, qPrintable(id));
            QCOMPARE(chip->property("text").toString(), text);
            QCOMPARE(chip->property("tint").value<QColor>(), toneColour(tone));
        }
        QCOMPARE(root_->item("ticketSubject_101")->property("text").toString(),
                 QString("VPN disconnects every hour on Wi-Fi"));
        QCOMPARE(root_->item("ticketSubject_107")->property("text").toString(), QString("(no subject)"));
    }

    // Dragged down past its top and let go, the list is fetched again; a short drag is only a drag.
    void pullingTheListDownFetchesItAgain_data() {
        // The pull is in pixels; fetches is how many extra list requests it has to cause.
        QTest::addColumn<int>("pull");
        QTest::addColumn<int>("fetches");
        QTest::newRow("pulled far") << 240 << 1;
        QTest::newRow("a short drag") << 30 << 0;
    }
    void pullingTheListDownFetchesItAgain() {
        QFETCH(int, pull);
        QFETCH(int, fetches);
        openHelp(kWide);
        QTRY_COMPARE(root_->find("helpTicketsList")->property("count").toInt(), 7);
        // A press on a list that is still moving would stop the movement instead of starting a
        // clean drag.
        QTRY_VERIFY(!root_->find("helpTicketsList")->property("moving").toBool());
        // Taken after the first load, so only a request caused by the pull adds to it.
        const int lists = server_.count("GET", kTickets);
        // Starts on a ticket on purpose, so that the drag could be mistaken for a tap; the last
        // check rules that out.
        const QPoint start = root_->centre("ticket_102").toPoint();
        QTest::mousePress(&root_->view(), Qt::LeftButton, {}, start);
        // Twelve moves, 20 ms apart, make this a drag and not a jump. Multiplying before dividing
        // lands the last move exactly on the pull: 240 goes 20, 40 up to 240, and 30 goes 2, 5, 7,
        // 10 up to 30.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(&root_->view(), start + QPoint(0, pull * step / 12), 20);
        QTest::mouseRelease(&root_->view(), Qt::LeftButton, {}, start + QPoint(0, pull), 20);
        // The fetch starts as the finger lifts, and the list stays while it runs.
        QCOMPARE(root_->shown("helpTicketsRefreshing"), fetches > 0);
        QTRY_VERIFY(!root_->find("helpTicketsList")->property("moving").toBool());
        // For the short drag this expects no change and so can pass at once. Waiting for the list
        // to come to rest first leaves time for an unwanted request to show up.
        QTRY_COMPARE(server_.count("GET", kTickets), lists + fetches);
        // Neither opened the ticket under the finger.
        QVERIFY(!root_->shown("ticketSheet"));
    }

    void withoutTicketsTheListSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Three different replies must end in the same empty state: an object whose data is null,
        // a bare array without the data wrapper, and an error.
        QTest::newRow("data null") << 200 << QByteArray(R"({"data":null})");
        QTest::newRow("an empty list") << 200 << QByteArray("[]");
        QTest::newRow("a failed fetch") << 503 << QByteArray(R"({"message":"Down"})");
    }
    void withoutTicketsTheListSaysSo() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server_.route("GET", kTickets, CannedResponse{status, body});
        openHelp(kWide);
        QTRY_VERIFY(root_->shown("helpTicketsEmpty"));
        QCOMPARE(root_->item("helpTicketsEmpty")->property("text").toString(),
                 QString("No tickets yet. Open one if you need help."));
        QCOMPARE(root_->find("helpTicketsList")->property("count").toInt(), 0);
        QVERIFY(!root_->shown("helpTicketsLoading"));
        // Even the failed fetch stays quiet here, unlike a refused new ticket, which raises the
        // message bar.
        QVERIFY(!MessageBar::instance().isShown());
    }

    void aTicketOpensInASheet_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answer");
        // The close button, or Escape, which closes the sheet and not the page under it.
        QTest::addColumn<bool>("escape");
        QTest::newRow("with the team's answer")
            << "101"
            << "VPN disconnects every hour on Wi-Fi"
            << "Reply received"
            << "Thanks for your patience. Please update to the latest version and reconnect." << false;
        QTest::newRow("without subject or answer, closed with Escape") << "107"
                                                                       << "(no subject)"
                                                                       << "Open"
                                                                       << "" << true;
    }
    void aTicketOpensInASheet() {
        QFETCH(QString, id);
        QFETCH(QString, subject);
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(bool, escape);
        // The details carry a text that is not in the list, "From the details.". Seeing it in the
        // sheet proves that the sheet shows the fetched ticket and not just the list's entry.
        server_.route("GET", kTickets + "/101",
                      CannedResponse{200, R"({"id":"101","subject":"VPN disconnects every hour on Wi-Fi",
                          "status":"waiting_user","message":"From the details.",
                          "resolutionNote":"Thanks for your patience. Please update to the latest version and reconnect."})"});
        openHelp(kWide);
        openTicket(id);
        QCOMPARE(root_->item("ticketSheetSubject")->property("text").toString(), subject);
        QCOMPARE(root_->item("ticketSheetStatus")->property("text").toString(), status);
        // An empty answer in the data row means that the whole response section must be hidden,
        // not shown blank.
        QCOMPARE(root_->shown("ticketSheetResponse"), !answer.isEmpty());
        if (!answer.isEmpty()) {
            // Compared without waiting, so the details have to be in by the time openTicket() sees
            // the sheet settled.
            QCOMPARE(root_->item("ticketSheetDescription")->property("text").toString(),
                     QString("From the details."));
            QCOMPARE(root_->item("ticketSheetResponseText")->property("text").toString(), answer);
        }
        // Counted after the sheet has opened and before it closes, so the one extra request
        // expected below belongs to the closing.
        const int lists = server_.count("GET", kTickets);
        if (escape)
            QTest::keyClick(&root_->view(), Qt::Key_Escape);
        else
            QVERIFY(root_->click("ticketSheetClose"));
        QTRY_VERIFY(!root_->shown("ticketSheet"));
        QTRY_COMPARE(server_.count("GET", kTickets), lists + 1);
        // Escape must be used up by the sheet. Had it reached the page as well, the view would
        // have gone back to /home.
        QVERIFY(root_->settledOn("/help"));
    }

    void aNewTicketIsSentOnlyWhenBothFieldsHaveText_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("outcome");
        // The rows that are not sent still have a 201 waiting, so a missing POST can only come
        // from the form holding it back. The "created" row shows that spaces around real text do
        // not block sending.
        QTest::newRow("subject of spaces") << "   "
                                           << "It drops" << 201 << "not sent";
        QTest::newRow("no description") << "Drops"
                                        << "" << 201 << "not sent";
        QTest::newRow("created") << "  Drops hourly "
                                 << "Since the update" << 201 << "created";
        QTest::newRow("refused") << "Drops hourly"
                                 << "Since the update" << 503 << "refused";
    }
    void aNewTicketIsSentOnlyWhenBothFieldsHaveText() {
        QFETCH(QString, subject);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(QString, outcome);
        server_.route(
            "POST", kTickets,
            CannedResponse{answer, answer == 201 ? R"({"id":"108"})" : R"({"message":"Try later"})"});
        openHelp(kWide);
        // Lets the page's first fetch finish, so that it cannot be mistaken later for the refresh
        // after a created ticket.
        QTRY_VERIFY(!root_->shown("helpTicketsLoading"));
        QVERIFY(root_->click("helpNewTicket"));
        // The sheet slides in. Clicks aimed at its fields before it has settled could land beside
        // them.
        QTRY_VERIFY(root_->shown("newTicketSheet") &&
                    root_->find("newTicketSheet")->property("settled").toBool());
        QCOMPARE(root_->item("ticketSubject")->property("text").toString(), QString());
        if (!subject.isEmpty())
            QVERIFY(root_->type("ticketSubject", subject));
        if (!message.isEmpty())
            QVERIFY(root_->type("ticketMessage", message));
        const int posts = server_.count("POST", kTickets);
        const int lists = server_.count("GET", kTickets);
        QVERIFY(root_->click("ticketSubmit"));

        if (outcome == "not sent") {
            // The click is handled before click() returns, so a button that is not busy now has
            // started nothing. The POST count alone could be read before a request had reached the
            // server.
            QVERIFY(!root_->find("ticketSubmit")->property("busy").toBool());
            QCOMPARE(server_.count("POST", kTickets), posts);
            QVERIFY(root_->shown("newTicketSheet"));
            return;
        }
        // Follows the request in order: it reaches the server, its outcome appears in the bar, and
        // the button is freed.
        QTRY_COMPARE(server_.count("POST", kTickets), posts + 1);
        QTRY_VERIFY(MessageBar::instance().isShown());
        QTRY_VERIFY(!root_->find("ticketSubmit")->property("busy").toBool());
        if (outcome == "created") {
            QVERIFY(!MessageBar::instance().isError());
            QCOMPARE(MessageBar::instance().text(), QString("Ticket created — we'll get back to you."));
            // Success closes the sheet and fetches the list once more, so that the new ticket can
            // appear in it.
            QTRY_VERIFY(!root_->shown("newTicketSheet"));
            QTRY_COMPARE(server_.count("GET", kTickets), lists + 1);
            return;
        }
        QVERIFY(MessageBar::instance().isError());
        QCOMPARE(MessageBar::instance().text(), QString("Could not create ticket. Try again."));
        QVERIFY(root_->shown("newTicketSheet"));
        // After a refusal both fields keep what was typed, so the user can send it again, and the
        // list is not fetched as nothing has changed.
        QCOMPARE(root_->item("ticketSubject")->property("text").toString(), subject);
        QCOMPARE(root_->item("ticketMessage")->property("text").toString(), message);
        QCOMPARE(server_.count("GET", kTickets), lists);
        // Above the sheet, where it can be read, once it has slid in.
        QTRY_VERIFY(root_->shown("messageBar"));
        const QQuickItem* bar = root_->item("messageBar");
        // The bar's lower edge comes to rest 20 pixels above the bottom of the window: in a window
        // 800 high, a bar 50 high ends at y 730. The cast gives both sides the same type, which
        // the macro needs.
        QTRY_COMPARE(bar->y() + bar->height() + 20, qreal(root_->view().height()));
        QVERIFY(root_->save("help/help-new-ticket-refused"));
    }

    void theLiveChatCardOpensTheChat() {
        openHelp(kWide);
        QVERIFY(root_->click("helpOpenChat"));
        QTRY_VERIFY(root_->settledOn("/support"));
    }

    // Counted each time the drawer opens: two tickets with news, then one after a reply was opened, then
    // none; a ticket that moved on to another news status counts again.
    void theDrawersBadgeCountsUnseenNews() {
        QVERIFY(root_->show(kNarrow));
        QVERIFY(root_->go("/home"));
        // The two are 101, waiting_user, and 104, resolved. Open, in progress, closed and unknown
        // statuses are not news.
        expectBadge("2");
        QVERIFY(root_->save("help/drawer-badge-narrow-dark"));

        QVERIFY(root_->click("drawerHelpAndSupport"));
        QTRY_VERIFY(root_->settledOn("/help"));
        // Until it has gone, the drawer takes the clicks meant for the page.
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
        // Opening the reply is what marks it as seen; the later check on the preferences reads the
        // stored mark.
        openTicket("101");
        QVERIFY(root_->click("ticketSheetClose"));
        QTRY_VERIFY(!root_->shown("ticketSheet"));
        QVERIFY(root_->click("helpBack"));
        QTRY_VERIFY(root_->settledOn("/home"));
        expectBadge("1");
        // A mark joins the id and the status, so it covers that one piece of news and not the
        // ticket for good. The optional tells a key that was never written from an empty list.
        QCOMPARE(preferences_->getStringList("support_seen_tickets"),
                 std::optional(QStringList({"101:waiting_user"})));

        // Marks 104 straight in the store, without opening it, so the badge can only reach none if
        // the marks are read again when the drawer opens.
        QVERIFY(preferences_->setStringList("support_seen_tickets", {"101:waiting_user", "104:resolved"}));
        closeDrawer();
        expectBadge("");

        // Ticket 101 is now resolved, and the stored "101:waiting_user" does not match
        // "101:resolved", so it counts as one. The mark left for 104, no longer listed, adds
        // nothing.
        server_.route("GET", kTickets, CannedResponse{200, R"([{"id":"101","status":"resolved"}])"});
        closeDrawer();
        expectBadge("1");
    }

    void screenshots_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("window");
        // Each screen is taken in every look the harness offers at the wide size, plus once narrow
        // and light.
        for (const char* screen : {"centre", "ticket"}) {
            for (const QString& look : RootViewHarness::screenLooks())
                QTest::addRow("help-%s-%s", screen, qPrintable(look)) << screen << look << kWide;
            QTest::addRow("help-%s-narrow-light", screen) << screen << "light" << kNarrow;
        }
        QTest::addRow("help-new-ticket-dark") << "new-ticket"
                                              << "dark" << kWide;
        QTest::addRow("help-new-ticket-arabic") << "new-ticket"
                                                << "arabic" << kNarrow;
    }
    void screenshots() {
        QFETCH(QString, screen);
        QFETCH(QString, look);
        QFETCH(QSize, window);
        // Applied before the page opens, so that it is built in that look from the start.
        RootViewHarness::applyLook(look);
        openHelp(window);
        // A picture taken before the tickets are in and the refresh indicator is gone would differ
        // from run to run.
        QTRY_COMPARE(root_->find("helpTicketsList")->property("count").toInt(), 7);
        QTRY_VERIFY(!root_->shown("helpTicketsRefreshing"));
        if (look == "arabic") {
            // Mirrored: the subject starts on the right and its chip follows on its left.
            QVERIFY(root_->centre("ticketStatus_101").x() < root_->centre("ticketSubject_101").x());
        }
        if (screen == "ticket")
            openTicket("101");
        if (screen == "new-ticket") {
            QVERIFY(root_->click("helpNewTicket"));
            QTRY_VERIFY(root_->find("newTicketSheet")->property("settled").toBool());
            QVERIFY(root_->type("ticketSubject", "VPN disconnects every hour"));
        }
        // The row's name is the file's name, so the row "help-ticket-narrow-light" is saved as
        // help/help-ticket-narrow-light. Two rows with one name would overwrite each other.
        QVERIFY(root_->save("help/" + QString(QTest::currentDataTag())));
    }

private:
    // Only the home and help pages are real. The other paths are there so that navigation to them
    // has somewhere to land.
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append({"/home", QUrl("qrc:/qt/qml/Kestrow/Vpn/presentation/HomePage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          // Connecting and disconnecting do nothing, so no tunnel is touched. The
                          // caller receives the new view model; nothing here keeps or deletes it.
                          return new HomeViewModel({.session = serviceRegistry().get<Session>(),
                                                    .connect = [] {},
                                                    .disconnect = [] {}},
                                                   root_->preferences(), RootViewHarness::navigator());
                      }});
        table.append({"/help", QUrl("qrc:/qt/qml/Kestrow/Support/presentation/HelpPage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          return new HelpViewModel(serviceRegistry().get<SupportTicketService>(),
                                                   *preferences_, RootViewHarness::navigator());
                      }});
        // These all show the same page and have no view model, so a scenario can tell them apart
        // only by the route, as settledOn() does.
        for (const char* path : {"/", "/login", "/locations", "/support", "/settings", "/settings/devices",
                                 "/settings/sessions", "/settings/profile", "/privacy", "/speed-test"})
            table.append({QString::fromLatin1(path), standIn(), {}});
        return table;
    }

    // Pushed over the home screen, as the drawer does.
    void openHelp(QSize window) {
        // A failed check in a helper like this one returns from the helper only. The scenario is
        // marked as failed, but its next lines still run.
        QVERIFY(root_->show(window));
        // Home has to lie under the help page, so that going back from help has a page to return
        // to.
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/help"));
    }

    void openTicket(const QString& id) {
        // The row exists only once the list has been fetched, so the click has to wait for it.
        QTRY_VERIFY(root_->shown("ticket_" + id));
        QVERIFY(root_->click("ticket_" + id));
        QTRY_VERIFY(root_->shown("ticketSheet") && root_->find("ticketSheet")->property("settled").toBool());
    }

    // The drawer from the home screen's menu button, its badge counted afresh; "" for no badge.
    void expectBadge(const QString& count) {
        // Needs the home screen in front and the drawer closed, which is why closeDrawer() comes
        // before a second count on the same screen.
        QVERIFY(root_->click("homeMenu"));
        // Position 1.0 is fully open; during the slide it lies between 0 and 1.
        QTRY_COMPARE(root_->find("profileDrawer")->property("position").toDouble(), 1.0);
        if (count.isEmpty()) {
            QTRY_VERIFY(!root_->shown("drawerHelpBadge"));
            return;
        }
        QTRY_VERIFY(root_->shown("drawerHelpBadge"));
        // The number is waited for too, as the badge may still show the previous count while the
        // new one is being fetched.
        QTRY_COMPARE(root_->item("drawerHelpBadge")->property("text").toString(), count);
    }

    void closeDrawer() {
        // The drawer is a QML type with no C++ class to call here, so close() goes through the
        // meta-object. It stays visible until its closing animation ends, hence the wait.
        QMetaObject::invokeMethod(root_->find("profileDrawer"), "close");
        QTRY_VERIFY(!root_->find("profileDrawer")->property("visible").toBool());
    }

    // Members are destroyed from the last to the first, so the harness goes before the account,
    // preferences, directory and server it depends on. Keep root_ at the end.
    TestHttpServer server_;
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    // Created with the test object, so that initTestCase() can fill in the restored user before
    // the harness shares it.
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
};

// The class is declared in a source file and not in a header, so the moc output has to be included
// below for Q_OBJECT to link.
QTEST_MAIN(HelpCentreScreenTest)
#include "HelpCentreScreenTest.moc"
