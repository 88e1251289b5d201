// Support tickets of each account. A new ticket is "open"; one step later support picks it up
// ("in_progress"), and one more step later it answers ("waiting_user", with the answer as the resolution
// note). Like the chat, a ticket moves on whenever it is read, so no timer thread is needed.
#pragma once

#include "core/Json.h"
#include "core/Persistence.h"
#include "core/Router.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class TicketRoutes {
public:
    static constexpr std::chrono::milliseconds kDefaultStepDelay{20'000};
    static constexpr std::size_t kMaxTicketsPerAccount = 100;

    TicketRoutes(Router& router, Persistence& persistence,
                 std::chrono::milliseconds stepDelay = kDefaultStepDelay);
    TicketRoutes(const TicketRoutes&) = delete;
    TicketRoutes& operator=(const TicketRoutes&) = delete;

private:
    struct Ticket {
        std::string id;
        std::string userId;
        std::string subject;
        std::string description;
        std::string category;
        std::string status = "open";
        std::optional<std::string> resolutionNote;
        int64_t createdAt = 0;
        int64_t updatedAt = 0;
        json messages = json::array();
    };

    void create(Call& call);
    void list(Call& call);
    void read(Call& call);

    bool advanceLocked(Ticket& ticket, int64_t now) const;
    static json summary(const Ticket& ticket);
    static json details(const Ticket& ticket);
    static json stored(const Ticket& ticket);
    static json message(const std::string& senderType, const std::string& body, int64_t at);
    void load();
    void saveLocked() const;

    Persistence& persistence_;
    const int64_t stepMs_;
    std::mutex mutex_;
    // Every account's tickets, oldest first; ids are numbers counting up across accounts.
    std::vector<Ticket> tickets_;
    int64_t nextId_ = 1001;
};

} // namespace devserver
