// The support chat of the real client against the devserver, reached from the help centre in the profile
// drawer and driven through its automation socket: a message sent, the bot's answer and the queue, the
// agent joining and answering while the chat is open.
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
};

QTEST_GUILESS_MAIN(SupportChatE2ETest)
#include "SupportChatE2ETest.moc"
