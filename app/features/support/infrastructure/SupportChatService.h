// The support chat's three backend calls through the ApiClient's main client. Errors are not handled
// here: each call throws the Failure ApiClient::mapError makes of whatever went wrong, for the caller to
// decide on.
#pragma once

#include "features/support/domain/AgentStatus.h"
#include "features/support/domain/ChatThread.h"

#include <memory>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;

class SupportChatService {
public:
    explicit SupportChatService(std::shared_ptr<ApiClient> api);

    // GET /chat/thread.
    QCoro::Task<ChatThread> thread();
    // POST /chat/message from this application's channel; the answer is not read.
    QCoro::Task<> send(QString text);
    // GET /chat/agent-status.
    QCoro::Task<AgentStatus> agentStatus();

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
