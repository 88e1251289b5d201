// GET /chat/thread, POST /chat/message and GET /chat/agent-status for the signed-in account.
#include "SupportChatRoutes.h"

#include "BodyText.h"
#include "core/Clock.h"
#include "core/Crypto.h"

#include <algorithm>
#include <iostream>

namespace devserver {

namespace {
constexpr const char* kPart = "chat";
constexpr const char* kAgentName = "Robin";

constexpr const char* kBotReply = "Thanks for reaching out! I've passed your message to our support team. "
                                  "An agent will join this chat shortly — you can keep writing meanwhile.";
const std::string kAgentJoined = std::string(kAgentName) + " from Kestrow support joined the chat.";
const std::string kAgentGreeting = std::string("Hi, I'm ") + kAgentName +
                                   ". I've read your messages and I'm looking into it now. "
                                   "Is there anything you'd like to add?";
constexpr const char* kAgentReply = "Thanks, noted. I'm checking this with the team and will get back to you "
                                    "here; you'll also get an e-mail if you close the app.";
} // namespace

// A negative delay becomes 0, so the agent joins at the next request after queuing. Stored
// conversations are loaded before the routes exist, since load() fills the map without taking the
// lock.
SupportChatRoutes::SupportChatRoutes(Router& router, Persistence& persistence,
                                     std::chrono::milliseconds agentDelay)
    : persistence_(persistence)
    , agentDelayMs_(std::max<int64_t>(0, agentDelay.count())) {
    load();
    router.authorisedRoute("GET", "/api/v1/chat/thread", [this](Call& call) { thread(call); });
    router.authorisedRoute("POST", "/api/v1/chat/message", [this](Call& call) { send(call); });
    router.authorisedRoute("GET", "/api/v1/chat/agent-status", [this](Call& call) { agentStatus(call); });
}

// Reading can change state: it creates a missing conversation and lets a due agent join, and saves
// only if one of these happened. The same now drives both the advance and the view, so status and
// queue position agree.
void SupportChatRoutes::thread(Call& call) {
    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    bool changed = false;
    const Conversation& conversation = conversationLocked(call.userId, now, changed);
    if (changed)
        saveLocked();
    call.reply(threadViewLocked(conversation, now));
}

void SupportChatRoutes::send(Call& call) {
    const std::string body = requiredText(call, "body", 4000);
    // The client says where it writes from; nothing here depends on it.
    const auto channel = optionalText(call, "channel", 40);

    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    bool changed = false;
    // Advancing comes before the new message is added. An agent whose time has passed therefore
    // joins first, and this message gets the agent's reply instead of waiting in the queue.
    Conversation& conversation = conversationLocked(call.userId, now, changed);
    // Leaves room for the message and one automatic answer. If the limit were 100, a conversation
    // of 98 would accept a message and one of 99 would refuse it.
    if (conversation.messages.size() + 2 > kMaxMessagesPerConversation)
        throw BadRequest{"This conversation is full; open a support ticket instead"};

    json sent = message("user", body, now);
    if (channel)
        sent["channel"] = *channel;
    conversation.messages.push_back(sent);
    // The bot answers once, then the wait begins: with a delay of 5000 ms and now at 100000, the
    // agent is due at 105000. Later messages find the status "queued" or "agent".
    if (conversation.status == "bot") {
        conversation.messages.push_back(message("bot", kBotReply, now));
        conversation.status = "queued";
        conversation.queuedAt = now;
        conversation.agentJoinsAt = now + agentDelayMs_;
    } else if (conversation.status == "agent") {
        json reply = message("agent", kAgentReply, now);
        reply["senderName"] = kAgentName;
        conversation.messages.push_back(std::move(reply));
    }
    // While queued the message waits for the agent, who reads it on joining.
    saveLocked();
    // Only the user's own message is returned; automatic answers show up when the thread is read.
    call.reply(sent, 201);
}

// Looks the conversation up without creating one, so an account that never opened the chat is
// simply told the agent is offline. A due agent is brought in first, so the answer is right even
// if the thread was not read.
void SupportChatRoutes::agentStatus(Call& call) {
    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    bool online = false;
    if (auto found = conversations_.find(call.userId); found != conversations_.end()) {
        if (advanceLocked(found->second, now))
            saveLocked();
        online = found->second.status == "agent";
    }
    call.reply(json{{"online", online}});
}

// The caller must hold mutex_ while using the returned reference, and must save when changed comes
// back true. changed is only ever raised here, never reset.
SupportChatRoutes::Conversation& SupportChatRoutes::conversationLocked(const std::string& userId, int64_t now,
                                                                       bool& changed) {
    auto [found, created] = conversations_.try_emplace(userId);
    Conversation& conversation = found->second;
    if (created) {
        conversation.id = randomUuid();
        conversation.createdAt = now;
        changed = true;
    }
    // advanceLocked stands on the left so that it runs even when changed is already true; the
    // other way round, || would skip it.
    changed = advanceLocked(conversation, now) || changed;
    return conversation;
}

// No timer brings the agent in; each request does it when it finds the time reached, including the
// exact millisecond. The status then becomes "agent", so a second call adds nothing. Saving is
// left to the caller.
bool SupportChatRoutes::advanceLocked(Conversation& conversation, int64_t now) const {
    if (conversation.status != "queued" || now < conversation.agentJoinsAt)
        return false;
    // The agent joined at its time, not at the time somebody happened to look.
    const int64_t at = conversation.agentJoinsAt;
    conversation.messages.push_back(message("system", kAgentJoined, at));
    json greeting = message("agent", kAgentGreeting, at);
    greeting["senderName"] = kAgentName;
    conversation.messages.push_back(std::move(greeting));
    conversation.status = "agent";
    return true;
}

// Positions start at 1, and 0 means not queued. Say A queued at 1000 and B at 2000, with a delay
// of 5000. At 3000 B is second; at 6000 A is due and no longer counted, so B is first. Two queued
// in the same millisecond share a position.
int SupportChatRoutes::queuePositionLocked(const Conversation& conversation, int64_t now) const {
    if (conversation.status != "queued")
        return 0;
    // Everyone still waiting who was queued earlier is ahead, whether or not their state was read lately.
    int ahead = 0;
    for (const auto& [userId, other] : conversations_) {
        if (&other != &conversation && other.status == "queued" && other.agentJoinsAt > now &&
            other.queuedAt < conversation.queuedAt)
            ++ahead;
    }
    return ahead + 1;
}

json SupportChatRoutes::threadViewLocked(const Conversation& conversation, int64_t now) const {
    return json{{"conversation",
                 {{"id", conversation.id},
                  {"status", conversation.status},
                  {"createdAt", isoTime(conversation.createdAt)}}},
                {"messages", conversation.messages},
                {"queuePosition", queuePositionLocked(conversation, now)}};
}

// Gives the fields common to all senders; callers add senderName or channel where they apply.
json SupportChatRoutes::message(const std::string& senderType, const std::string& body, int64_t at) {
    return json{{"id", randomUuid()}, {"senderType", senderType}, {"body", body}, {"createdAt", isoTime(at)}};
}

void SupportChatRoutes::load() {
    const json document = persistence_.load(kPart);
    if (document.is_null())
        return;
    try {
        for (const auto& [userId, stored] : document.at("conversations").items()) {
            Conversation conversation;
            // at() and get() throw on a missing or mistyped field, so the keys here must match
            // those saveLocked() writes. The conversation's times are stored as integers in
            // milliseconds, unlike the ISO text inside messages.
            conversation.id = stored.at("id").get<std::string>();
            conversation.status = stored.at("status").get<std::string>();
            conversation.createdAt = stored.at("createdAt").get<int64_t>();
            conversation.queuedAt = stored.at("queuedAt").get<int64_t>();
            conversation.agentJoinsAt = stored.at("agentJoinsAt").get<int64_t>();
            conversation.messages = stored.at("messages").get<json::array_t>();
            conversations_.emplace(userId, std::move(conversation));
        }
    } catch (const json::exception& error) {
        // A hand-edited or truncated file should not keep the server from starting.
        std::cerr << "chat: ignoring the stored conversations, they cannot be read: " << error.what() << "\n";
        // Entries read before the bad one are already in the map; clearing makes loading all or
        // nothing.
        conversations_.clear();
    }
}

// Writes all conversations each time, not just the changed one. The caller holds mutex_, so the
// snapshot is consistent.
void SupportChatRoutes::saveLocked() const {
    json stored = json::object();
    for (const auto& [userId, conversation] : conversations_) {
        stored[userId] = json{{"id", conversation.id},
                              {"status", conversation.status},
                              {"createdAt", conversation.createdAt},
                              {"queuedAt", conversation.queuedAt},
                              {"agentJoinsAt", conversation.agentJoinsAt},
                              {"messages", conversation.messages}};
    }
    persistence_.save(kPart, json{{"conversations", std::move(stored)}});
}

} // namespace devserver
