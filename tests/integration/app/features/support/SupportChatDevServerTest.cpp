// The support chat's calls against the devserver, signed in as a fresh account: the conversation the
// backend keeps reads back as the client decodes it — empty at first, the user's words and the bot's
// answer after a send, queued until the team joins — and the agent's availability follows it.
#include "Await.h"
#include "DevServerProcess.h"
#include "SignedHttp.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/SecureStorage.h"
#include "features/support/infrastructure/SupportChatService.h"

#include <QCoreApplication>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const QString kEmail = QStringLiteral("chat-service@example.test");
const QString kPassword = QStringLiteral("Secret-pass1");

QStringList sendersOf(const ChatThread& thread) {
    QStringList senders;
    for (const ChatMessage& message : thread.messages)
        senders << message.senderType;
    return senders;
}

} // namespace

class SupportChatDevServerTest : public QObject {
    Q_OBJECT
public:
    explicit SupportChatDevServerTest(DevServerProcess& server)
        : server_(server) {}

private slots:
    void initTestCase() {
        SignedHttp http(server_);
        QCOMPARE(http.post("/auth/register",
                           json{{"email", kEmail.toStdString()}, {"password", kPassword.toStdString()}})
                     .status,
                 201);
        const std::optional<Session> session = http.login(kEmail, kPassword);
        QVERIFY(session);
        const auto storage = std::make_shared<SecureStorage>();
        await(storage->saveTokens(session->accessToken, session->refreshToken));
        service_ = std::make_unique<SupportChatService>(std::make_shared<ApiClient>(storage));
    }

    void aNewConversationIsEmptyWithTheBot() {
        const ChatThread thread = await(service_->thread());
        QVERIFY(thread.messages.isEmpty());
        QCOMPARE(thread.status, QStringLiteral("bot"));
        QCOMPARE(thread.queuePosition, 0);
        QVERIFY(!thread.conversationId.isEmpty());
        QCOMPARE(await(service_->agentStatus()).online, false);
    }

    // The team of this server takes an hour, so the conversation stays queued for the whole test.
    void aSentMessageIsAnsweredByTheBotAndQueued() {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        await(service_->send(QStringLiteral("My tunnel drops every hour")));
        const ChatThread thread = await(service_->thread());
        QCOMPARE(sendersOf(thread), QStringList({"user", "bot"}));
        QCOMPARE(thread.messages.first().body, QStringLiteral("My tunnel drops every hour"));
        QVERIFY(thread.messages.first().isUser());
        QVERIFY(thread.messages.last().isSubtle());
        QVERIFY(thread.messages.first().createdAt);
        QVERIFY(*thread.messages.first().createdAt >= before);
        QCOMPARE(thread.status, QStringLiteral("queued"));
        QCOMPARE(thread.queuePosition, 1);
        QCOMPARE(await(service_->agentStatus()).online, false);
    }

private:
    DevServerProcess& server_;
    std::unique_ptr<SupportChatService> service_;
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DevServerProcess::Options options;
    options.extraArguments = {"--support-delay-ms", "3600000"};
    DevServerProcess server(options);
    AppConfig config;
    config.apiBaseUrl = server.baseUrl();
    config.signingSecret = QString::fromLatin1(server.signingKey());
    AppConfig::initialize(config);
    SupportChatDevServerTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "SupportChatDevServerTest.moc"
