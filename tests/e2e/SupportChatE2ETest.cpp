// The support chat of the real client against the devserver, reached from the help centre in the profile
// drawer and driven through its automation socket: a message sent, the bot's answer and the queue, the
// agent joining and answering while the chat is open; a send the backend refuses, which keeps the text;
// and with the chat closed, the team's reply as a desktop notification (the tests' notification server on
// the client's session bus) whose tap opens the chat at that conversation.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// The devserver's agent joins this long after the first message.
const QStringList kQuickTeam{"--support-delay-ms", "4000"};
// The chat fetches the conversation every 4 s and the team's availability every 20 s.
constexpr std::chrono::milliseconds kChatLimit{30000};

void openChat(AutomationClient& client) {
    openFromDrawer(client, "drawerHelpAndSupport", "/help");
    if (QTest::currentTestFailed())
        return;
    clickWhenShown(client, "helpOpenChat");
    QCOMPARE(route(client, "/support", "/help"), QStringList({"/support"}));
}

void expectBanner(AutomationClient& client, const QString& text) {
    const AutomationClient::Poll shown = client.waitFor(
        "chatStatusBanner", "text", [&](const json& value) { return value == text.toStdString(); },
        kChatLimit);
    QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
}

void expectMessages(AutomationClient& client, int atLeast) {
    const AutomationClient::Poll shown = client.waitFor(
        "chatMessages", "count", [&](const json& count) { return count.is_number() && count >= atLeast; },
        kChatLimit);
    QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
}

void send(AutomationClient& client, const QString& text) {
    fillWhenShown(client, {{"chatInput", text}});
    clickWhenShown(client, "chatSend");
}

} // namespace

class SupportChatE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void theTeamAnswersWhileTheChatIsOpen() {
        const std::unique_ptr<ClientSession> session = signedInSession({.devServerArguments = kQuickTeam});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openChat(client);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(isTrue(client.visible("chatEmpty").value("value", json())));
        expectBanner(client, "Offline — leave a message, we'll email you");

        send(client, "My tunnel drops every evening");
        expectMessages(client, 2);
        expectBanner(client, "You're #1 in the queue");
        QCOMPARE(textOf(client, "chatInput"), QString());
        keepScreen(*session, "chat-queued.png");

        // The agent's greeting after the system's note that the agent joined.
        expectMessages(client, 4);
        expectBanner(client, "We're online");
        keepScreen(*session, "chat-agent.png");
    }

    void aSendTheBackendRefusesKeepsTheText() {
        const std::unique_ptr<ClientSession> session = signedInSession({});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openChat(client);
        if (QTest::currentTestFailed())
            return;
        bool refusing = false;
        session->insideNetwork([&] {
            refusing = session->devServer().addFault(
                {.path = "/api/v1/chat/message", .method = "POST", .status = 503});
        });
        QVERIFY(refusing);

        send(client, "Is anyone there?");
        const AutomationClient::Poll said = client.waitFor(
            "messageBar", "text",
            [](const json& text) { return text.is_string() && !text.get<std::string>().empty(); },
            kSettleLimit);
        QVERIFY2(said.satisfied, describe(said.lastAnswer));
        QVERIFY(isTrue(value(client, "messageBar", "error")));
        QCOMPARE(textOf(client, "chatInput"), QString("Is anyone there?"));
        const AutomationClient::Poll dropped = client.waitFor("chatEmpty", "visible", isTrue, kSettleLimit);
        QVERIFY2(dropped.satisfied, describe(dropped.lastAnswer));
        keepScreen(*session, "chat-send-refused.png");
    }

    void withTheChatClosedTheReplyComesAsANotification() {
        ClientSession::Options options{.devServerArguments = kQuickTeam};
        options.notificationServer = true;
        const std::unique_ptr<ClientSession> session = signedInSession(options);
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openChat(client);
        if (QTest::currentTestFailed())
            return;
        send(client, "Please write back when you can");
        expectMessages(client, 2);
        clickWhenShown(client, "supportBack");
        QCOMPARE(route(client, "/help", "/support"), QStringList({"/help"}));

        // The client looks once a minute; the agent has joined and greeted by then.
        const std::optional<NotificationStandIn::Notification> reply =
            session->notifications()->waitFor("Support", std::chrono::seconds(90));
        QVERIFY2(reply, session->clientOutput().right(2000).constData());
        QVERIFY(!reply->body.isEmpty());
        QCOMPARE(session->notifications()->tap(reply->id, kSettleLimit), std::optional<bool>(true));
        const AutomationClient::Poll opened = client.waitFor(
            json{{"cmd", "location"}},
            [](const json& answer) {
                return QString::fromStdString(answer.value("location", std::string()))
                    .startsWith("/support?c=");
            },
            kRouteLimit);
        QVERIFY2(opened.satisfied, describe(opened.lastAnswer));
        expectMessages(client, 4);
        keepScreen(*session, "chat-from-notification.png");
    }
};

QTEST_GUILESS_MAIN(SupportChatE2ETest)
#include "SupportChatE2ETest.moc"
