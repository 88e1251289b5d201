#include "SupportChatService.h"

#include "core/network/ApiCall.h"

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// The backend tells the chat's sources apart; this client always writes from the application.
constexpr const char* kChannel = "app";

} // namespace

SupportChatService::SupportChatService(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<ChatThread> SupportChatService::thread() {
    return apiCall(api_, "GET", QStringLiteral("/chat/thread"), std::nullopt, &ChatThread::fromJson);
}

QCoro::Task<> SupportChatService::send(QString text) {
    return apiCall(api_, "POST", QStringLiteral("/chat/message"),
                   json{{"body", text.toStdString()}, {"channel", kChannel}}, &ignoreAnswer);
}

QCoro::Task<AgentStatus> SupportChatService::agentStatus() {
    return apiCall(api_, "GET", QStringLiteral("/chat/agent-status"), std::nullopt, &AgentStatus::fromJson);
}

} // namespace kestrow
