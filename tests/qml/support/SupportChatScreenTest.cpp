// The support chat in the root view, offscreen, with its real view model and service against a loopback
// backend: the empty state, the status line, bubbles on their sides (mirrored in Arabic) with their day
// headings, and a failed send that leaves the text in the composer with the red bar. Every scenario fails
// on a QML warning; the screenshots go to test-artifacts/.
// moc trips over the standard <concepts> header these stand-ins lead it to, and needs none of them.
#ifndef Q_MOC_RUN
#include "FakeAuthRepository.h"
#endif
#include "LoopbackAppConfig.h"
#include "RootViewHarness.h"
#include "TestHttpServer.h"
#include "core/di/ServiceRegistry.h"
#include "core/i18n/LocaleCubit.h"
#include "core/i18n/Texts.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/ThemeCubit.h"
#include "core/widgets/MessageBar.h"
#include "features/support/application/SupportActivity.h"
#include "features/support/infrastructure/SupportChatService.h"
#include "features/support/presentation/SupportChatViewModel.h"

#include <QDateTime>
#include <QQuickItem>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Runs the real chat page, view model and service against canned answers from a loopback server
// and checks what the user would see. A test sets the thread and agent-status answers first, then
// opens the chat, then polls, because the answers arrive over HTTP after the page is up. The
// harness, service and server are shared by the whole run, while the view is opened and closed
// around each test or data row. State that outlives the view, such as the message bar and the
// language, has to be put back by hand.
const QString kEmail = QStringLiteral("ana@example.com");
const QSize kWindow(1000, 760);

// The date and time are read as local and written in UTC, so yesterday at 20:58 is still yesterday
// once converted back, whatever the machine's time zone.
QByteArray at(int daysAgo, QTime time) {
    return QDateTime(QDate::currentDate().addDays(-daysAgo), time)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toUtf8();
}

// The pieces are joined as raw text with no JSON escaping, so a body may hold an apostrophe but
// not a double quote or a backslash.
QByteArray message(const char* sender, const char* body, int daysAgo, QTime time) {
    return R"({"senderType":")" + QByteArray(sender) + R"(","body":")" + body + R"(","createdAt":")" +
           at(daysAgo, time) + R"("})";
}

// A conversation over two days: the user, the bot, an agent joining and answering.
QByteArray conversation(const char* status) {
    // The tests rely on these positions: five entries, with the user's at 0, the system note at 2
    // and the agent's at 3. The first two carry the same time, so only their place in the array
    // says which came first.
    const QByteArrayList messages{
        message("user", "My connection drops every evening around nine.", 1, QTime(20, 58)),
        message("bot", "Thanks! A member of our team will be with you shortly.", 1, QTime(20, 58)),
        message("system", "Mara joined the conversation", 0, QTime(9, 2)),
        message("agent", "Hi, I'm Mara. Does it drop on Wi-Fi, mobile data or both?", 0, QTime(9, 3)),
        message("user", "Only on my home Wi-Fi.", 0, QTime(9, 5)),
    };
    return R"({"conversation":{"id":"c-1","status":")" + QByteArray(status) +
           R"("},"queuePosition":0,"messages":[)" + messages.join(',') + "]}";
}

} // namespace

class SupportChatScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The config is pointed at the loopback server before the API client is built, and the harness
    // exists before the activity that uses its preferences. The route table can be handed over
    // before the chat service is set, because the page's factory reads the members only when it
    // runs.
    void initTestCase() {
        initializeAppConfigFor(server_);
        repository_->restoredUser = testUser(kEmail);
        root_ = std::make_unique<RootViewHarness>(RootViewSetup{
            .routes = [this] { return routes(); },
            .account = repository_,
            .signedInEmail = kEmail,
        });
        activity_ = std::make_shared<SupportActivity>(root_->preferences());
        chat_ = std::make_shared<SupportChatService>(
            std::make_shared<ApiClient>(std::make_shared<SecureStorage>()));
    }

    void cleanupTestCase() { root_.reset(); }

    // The message bar is a singleton, so an error shown by an earlier test would still be up.
    // Agents are offline by default; a test that wants one online routes the same path again
    // before opening the chat.
    void init() {
        RootViewHarness::failOnWarnings();
        MessageBar::instance().hide();
        server_.route("GET", "/api/v1/chat/agent-status", CannedResponse{200, R"({"online":false})"});
        QVERIFY(root_->openView());
    }

    // The view is closed before the warnings are collected, so those raised while the page is torn
    // down count too.
    void cleanup() {
        root_->closeView();
        const QStringList warnings = root_->takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void aNewConversationShowsWhatToDo() {
        server_.route("GET", "/api/v1/chat/thread", CannedResponse{200, "{}"});
        openChat();
        QTRY_VERIFY(root_->shown("chatEmpty"));
        QVERIFY(!root_->shown("chatMessages"));
        // The expected text is a literal, so this check needs English to be the current language.
        QCOMPARE(root_->item("chatStatusBanner")->property("text").toString(),
                 QString("Offline — leave a message, we'll email you"));
    }

    void bubblesStandOnTheirSides_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void bubblesStandOnTheirSides() {
        QFETCH(QString, language);
        serviceRegistry().get<LocaleCubit>()->choose(language);
        server_.route("GET", "/api/v1/chat/thread", CannedResponse{200, conversation("agent")});
        server_.route("GET", "/api/v1/chat/agent-status", CannedResponse{200, R"({"online":true})"});
        openChat();
        QTRY_COMPARE(root_->item("chatMessages")->property("count").toInt(), 5);
        // The expected text comes from the current language, so one check serves both rows.
        QTRY_COMPARE(root_->item("chatStatusBanner")->property("text").toString(),
                     Texts::instance().current()->weAreOnline());
        const QList<QQuickItem*> bubbles = bubblesOf(root_->item("chatMessages"));
        QCOMPARE(bubbles.size(), 5);
        // Scene coordinates take in every offset between the bubble and the window, and the middle
        // is compared so that differing bubble widths matter less than an edge would.
        const auto middle = [](QQuickItem* bubble) {
            return bubble->mapToScene(QPointF(bubble->width() / 2, 0)).x();
        };
        // The user's words sit at the end of the line, the team's at its start; a note in the middle.
        const qreal user = middle(bubbles[0]);
        const qreal agent = middle(bubbles[3]);
        const bool rightToLeft = language == "ar";
        QVERIFY2(rightToLeft ? user < agent : user > agent,
                 qPrintable(QString("%1 %2").arg(user).arg(agent)));
        serviceRegistry().get<LocaleCubit>()->choose("en");
    }

    void aFailedSendKeepsTheTextAndSaysSo() {
        server_.route("GET", "/api/v1/chat/thread", CannedResponse{200, "{}"});
        server_.route("POST", "/api/v1/chat/message",
                      CannedResponse{503, R"({"message":"Support is unavailable right now"})"});
        openChat();
        QTRY_VERIFY(root_->shown("chatEmpty"));
        QVERIFY(root_->type("chatInput", "Is anyone there?"));
        QVERIFY(root_->click("chatSend"));
        QTRY_VERIFY(MessageBar::instance().isShown());
        QVERIFY(MessageBar::instance().isError());
        // The text is polled, so it may also come back a moment after the bar appears. The empty
        // state must hold as well: the failed message leaves no bubble behind.
        QTRY_COMPARE(root_->item("chatInput")->property("text").toString(), QString("Is anyone there?"));
        QTRY_VERIFY(root_->shown("chatEmpty"));
        QVERIFY(root_->item("chatSend")->isEnabled());
    }

    void screenshots_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("look");
        for (const char* state : {"empty", "conversation", "agent-offline"}) {
            for (const QString& look : RootViewHarness::screenLooks())
                QTest::addRow("chat-%s-%s", state, qPrintable(look)) << state << look;
        }
    }
    void screenshots() {
        QFETCH(QString, state);
        QFETCH(QString, look);
        RootViewHarness::applyLook(look);
        // The conversation and agent-offline states share this thread and differ only in the
        // agent-status answer below.
        server_.route("GET", "/api/v1/chat/thread",
                      CannedResponse{200, state == "empty" ? QByteArray("{}") : conversation("agent")});
        server_.route(
            "GET", "/api/v1/chat/agent-status",
            CannedResponse{200, state == "conversation" ? R"({"online":true})" : R"({"online":false})"});
        openChat();
        if (state == "empty") {
            QTRY_VERIFY(root_->shown("chatEmpty"));
        } else {
            QTRY_COMPARE(root_->item("chatMessages")->property("count").toInt(), 5);
            // The rows can be counted while the list is still scrolling, which would make the
            // picture vary from run to run.
            QTRY_VERIFY(!root_->item("chatMessages")->property("moving").toBool());
        }
        const AppL10n& texts = *Texts::instance().current();
        // The status is a separate request from the thread, so the banner is waited for on its
        // own.
        QTRY_COMPARE(root_->item("chatStatusBanner")->property("text").toString(),
                     state == "conversation" ? texts.weAreOnline() : texts.offlineLeaveMessage());
        QVERIFY(root_->save(QTest::currentDataTag()));
        serviceRegistry().get<LocaleCubit>()->choose("en");
    }

private:
    QList<RouteDefinition> routes() {
        QList<RouteDefinition> table;
        table.append({"/support", QUrl("qrc:/qt/qml/Kestrow/Support/presentation/SupportChatPage.qml"),
                      [this](RouteEntry&) -> QObject* {
                          return new SupportChatViewModel({.chat = chat_, .activity = activity_},
                                                          RootViewHarness::navigator());
                      }});
        // These paths get a plain page with no view model, enough for the chat to be pushed on top
        // of home.
        for (const char* path : {"/", "/login", "/home"})
            table.append({QString::fromLatin1(path), QUrl("qrc:/support-test/StandInPage.qml"), {}});
        return table;
    }

    void openChat() {
        QVERIFY(root_->show(kWindow));
        QVERIFY(root_->go("/home"));
        QVERIFY(root_->push("/support"));
    }

    // The bubbles of the list's delegates in the order of the messages.
    static QList<QQuickItem*> bubblesOf(QQuickItem* list) {
        QList<QQuickItem*> rows;
        // The content item can hold children other than message rows; only those with a kind
        // property are kept.
        const auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* row : content->childItems()) {
            if (row->property("kind").isValid())
                rows << row;
        }
        // The order of child items need not follow the messages, so the rows are sorted from top
        // to bottom.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QList<QQuickItem*> bubbles;
        for (QQuickItem* row : rows) {
            // A row whose bubble is absent or hidden gives its note instead. Each row adds one
            // entry, so an index here matches the message's index in the conversation.
            auto* bubble = row->findChild<QQuickItem*>("chatBubble");
            bubbles << (bubble && bubble->isVisible() ? bubble : row->findChild<QQuickItem*>("chatNote"));
        }
        return bubbles;
    }

    // Declared first and so destroyed last, after the service and harness that talk to it.
    TestHttpServer server_;
    std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<RootViewHarness> root_;
    std::shared_ptr<SupportActivity> activity_;
    std::shared_ptr<SupportChatService> chat_;
};

QTEST_MAIN(SupportChatScreenTest)
#include "SupportChatScreenTest.moc"
