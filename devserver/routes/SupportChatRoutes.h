// The support chat: one conversation per account. A bot answers the first message at once and queues the
// conversation; an agent joins once the agent delay has passed since that first message and answers every
// message after that. Time moves the conversation on whenever it is read, so no timer thread is needed.
#pragma once

#include "core/Json.h"
#include "core/Persistence.h"
#include "core/Router.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

class SupportChatRoutes {
public:
    static constexpr std::chrono::milliseconds kDefaultAgentDelay{20'000};

    SupportChatRoutes(Router& router, Persistence& persistence,
                      std::chrono::milliseconds agentDelay = kDefaultAgentDelay);
    SupportChatRoutes(const SupportChatRoutes&) = delete;
    SupportChatRoutes& operator=(const SupportChatRoutes&) = delete;

    static constexpr std::size_t kMaxMessagesPerConversation = 1000;

private:
    struct Conversation {
        std::string id;
        // "bot" until the first message, "queued" while waiting for an agent, then "agent".
        std::string status = "bot";
        int64_t createdAt = 0;
        int64_t queuedAt = 0;
        int64_t agentJoinsAt = 0;
        json messages = json::array();
    };

    void thread(Call& call);
    void send(Call& call);
    void agentStatus(Call& call);

    Conversation& conversationLocked(const std::string& userId, int64_t now, bool& changed);
    bool advanceLocked(Conversation& conversation, int64_t now) const;
    int queuePositionLocked(const Conversation& conversation, int64_t now) const;
    json threadViewLocked(const Conversation& conversation, int64_t now) const;
    static json message(const std::string& senderType, const std::string& body, int64_t at);
    void load();
    void saveLocked() const;

    Persistence& persistence_;
    const int64_t agentDelayMs_;
    std::mutex mutex_;
    // Account id → its conversation.
    std::map<std::string, Conversation> conversations_;
};

} // namespace devserver
