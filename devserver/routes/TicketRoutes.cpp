// GET and POST /support/tickets, GET /support/tickets/<id> for the signed-in account.
#include "TicketRoutes.h"

#include "BodyText.h"
#include "core/Clock.h"
#include "core/Crypto.h"

#include <algorithm>
#include <iostream>

namespace devserver {

namespace {
// load and saveLocked both use this name for the one document that holds every ticket and nextId_;
// if the two differed, saved tickets would not be found at the next start.
constexpr const char* kPart = "tickets";
constexpr const char* kAgentName = "Robin";

const std::string kPickedUp = std::string(kAgentName) + " from Kestrow support is looking into your ticket.";

// The subject goes in word for word, so "Lag" gives: About "Lag": we checked your account.
// advanceLocked uses the same text for the agent's message and for the resolution note.
std::string answerFor(const std::string& subject) {
    return "Thanks for your patience. About \"" + subject +
           "\": we checked your account and our servers and found nothing blocking you now. Please update "
           "to the latest version, reconnect, and reply in the chat if it happens again.";
}
} // namespace

// A negative delay counts as 0, so no step can be dated before the ticket's creation; with 0, the
// first read performs both steps. The handlers capture this, so the object must outlive the
// router's use of them.
TicketRoutes::TicketRoutes(Router& router, Persistence& persistence, std::chrono::milliseconds stepDelay)
    : persistence_(persistence)
    , stepMs_(std::max<int64_t>(0, stepDelay.count())) {
    // Loaded before the routes exist: no request can see a half-filled list, which is why load
    // takes no lock.
    load();
    router.authorisedRoute("GET", "/api/v1/support/tickets", [this](Call& call) { list(call); });
    router.authorisedRoute("POST", "/api/v1/support/tickets", [this](Call& call) { create(call); });
    router.authorisedRoute("GET", "/api/v1/support/tickets/([^/]+)", [this](Call& call) { read(call); });
}

// The description is kept twice, as a field for the list and as the first user message for the
// conversation. The texts are checked before the lock is taken, so a bad request neither holds up
// others nor uses up an id.
void TicketRoutes::create(Call& call) {
    const std::string subject = requiredText(call, "subject", 200);
    const std::string description = requiredText(call, "description", 5000);
    const std::string category = optionalText(call, "category", 40).value_or("general");

    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    // Tickets of every status count, answered ones too. With 99 owned the new one is accepted as
    // the 100th; with 100 it is refused.
    const auto owned = std::count_if(tickets_.begin(), tickets_.end(),
                                     [&](const Ticket& ticket) { return ticket.userId == call.userId; });
    if (static_cast<std::size_t>(owned) >= kMaxTicketsPerAccount)
        throw BadRequest{"This account has " + std::to_string(kMaxTicketsPerAccount) +
                         " tickets; use the chat for anything new"};

    Ticket ticket;
    ticket.id = std::to_string(nextId_++);
    ticket.userId = call.userId;
    ticket.subject = subject;
    ticket.description = description;
    ticket.category = category;
    ticket.createdAt = now;
    ticket.updatedAt = now;
    ticket.messages.push_back(message("user", description, now));
    // The local ticket is moved from here, so the reply below reads tickets_.back(). Appending
    // also keeps the vector oldest first, which list relies on when it walks backwards.
    tickets_.push_back(std::move(ticket));
    saveLocked();
    call.reply(details(tickets_.back()), 201);
}

void TicketRoutes::list(Call& call) {
    const int64_t now = nowMs();
    json list = json::array();
    std::lock_guard lock(mutex_);
    bool changed = false;
    // Newest first, as a help screen lists them.
    for (auto ticket = tickets_.rbegin(); ticket != tickets_.rend(); ++ticket) {
        if (ticket->userId != call.userId)
            continue;
        // advanceLocked stands left of the ||, because the other way round the first changed
        // ticket would short-circuit the call and leave the older ones where they were.
        changed = advanceLocked(*ticket, now) || changed;
        list.push_back(summary(*ticket));
    }
    // One save covers every ticket moved on in this pass, and a read that changes nothing writes
    // nothing.
    if (changed)
        saveLocked();
    call.reply(list);
}

void TicketRoutes::read(Call& call) {
    const std::string id = call.capture(1);
    const int64_t now = nowMs();
    std::lock_guard lock(mutex_);
    // Another account's ticket is as unknown as one that never existed.
    auto ticket = std::find_if(tickets_.begin(), tickets_.end(), [&](const Ticket& each) {
        return each.id == id && each.userId == call.userId;
    });
    if (ticket == tickets_.end()) {
        call.fail(404, "Ticket not found");
        return;
    }
    if (advanceLocked(*ticket, now))
        saveLocked();
    call.reply(details(*ticket));
}

// The caller holds mutex_ and saves when this returns true. With a step of 20000 and a ticket
// created at 1000000, the pick-up is dated 1020000 and the answer 1040000; a first read at 1050000
// adds both messages in one call.
bool TicketRoutes::advanceLocked(Ticket& ticket, int64_t now) const {
    bool changed = false;
    // Each step happened at its own time, not at the time somebody happened to look.
    const int64_t pickedUpAt = ticket.createdAt + stepMs_;
    if (ticket.status == "open" && now >= pickedUpAt) {
        ticket.status = "in_progress";
        ticket.updatedAt = pickedUpAt;
        ticket.messages.push_back(message("system", kPickedUp, pickedUpAt));
        changed = true;
    }
    const int64_t answeredAt = ticket.createdAt + 2 * stepMs_;
    // A separate if, not an else: it tests the status the block above may just have set. Once the
    // status is "waiting_user" neither condition holds, so no message is added twice.
    if (ticket.status == "in_progress" && now >= answeredAt) {
        const std::string answer = answerFor(ticket.subject);
        ticket.status = "waiting_user";
        ticket.updatedAt = answeredAt;
        ticket.resolutionNote = answer;
        json reply = message("agent", answer, answeredAt);
        reply["senderName"] = kAgentName;
        ticket.messages.push_back(std::move(reply));
        changed = true;
    }
    return changed;
}

json TicketRoutes::summary(const Ticket& ticket) {
    // The list carries everything but the messages, so a screen that cannot fetch the details still has
    // the description and the answer.
    json out{{"id", ticket.id},
             {"subject", ticket.subject},
             {"description", ticket.description},
             {"category", ticket.category},
             {"status", ticket.status}};
    if (ticket.resolutionNote)
        out["resolutionNote"] = *ticket.resolutionNote;
    out["createdAt"] = isoTime(ticket.createdAt);
    out["updatedAt"] = isoTime(ticket.updatedAt);
    return out;
}

json TicketRoutes::details(const Ticket& ticket) {
    json out = summary(ticket);
    out["messages"] = ticket.messages;
    return out;
}

// The form load reads back. Unlike summary it keeps the owner, and its times stay plain integers,
// because advanceLocked calculates with them after a restart.
json TicketRoutes::stored(const Ticket& ticket) {
    json out{{"id", ticket.id},
             {"userId", ticket.userId},
             {"subject", ticket.subject},
             {"description", ticket.description},
             {"category", ticket.category},
             {"status", ticket.status}};
    if (ticket.resolutionNote)
        out["resolutionNote"] = *ticket.resolutionNote;
    out["createdAt"] = ticket.createdAt;
    out["updatedAt"] = ticket.updatedAt;
    out["messages"] = ticket.messages;
    return out;
}

// The time becomes text right here, so details and stored can both pass the messages on unchanged.
json TicketRoutes::message(const std::string& senderType, const std::string& body, int64_t at) {
    return json{{"id", randomUuid()}, {"senderType", senderType}, {"body", body}, {"createdAt", isoTime(at)}};
}

void TicketRoutes::load() {
    const json document = persistence_.load(kPart);
    if (document.is_null())
        return;
    try {
        nextId_ = document.at("nextId").get<int64_t>();
        for (const json& stored : document.at("tickets")) {
            Ticket ticket;
            ticket.id = stored.at("id").get<std::string>();
            ticket.userId = stored.at("userId").get<std::string>();
            ticket.subject = stored.at("subject").get<std::string>();
            ticket.description = stored.at("description").get<std::string>();
            ticket.category = stored.at("category").get<std::string>();
            ticket.status = stored.at("status").get<std::string>();
            // stored writes this key only once there is an answer, so its absence is normal and
            // must not throw as the other keys do.
            if (stored.contains("resolutionNote"))
                ticket.resolutionNote = stored.at("resolutionNote").get<std::string>();
            ticket.createdAt = stored.at("createdAt").get<int64_t>();
            ticket.updatedAt = stored.at("updatedAt").get<int64_t>();
            // Asking for an array makes any other type throw here, rather than later when
            // advanceLocked appends to it.
            ticket.messages = stored.at("messages").get<json::array_t>();
            tickets_.push_back(std::move(ticket));
        }
    } catch (const json::exception& error) {
        // A hand-edited or truncated file should not keep the server from starting.
        std::cerr << "tickets: ignoring the stored tickets, they cannot be read: " << error.what() << "\n";
        // The error may come after some tickets were already read; they are dropped too, so
        // loading is all or nothing.
        tickets_.clear();
        nextId_ = 1001;
    }
}

// Writes the whole document each time; the caller holds mutex_. nextId_ is saved with the tickets
// so that numbering continues after a restart and no id is given out twice.
void TicketRoutes::saveLocked() const {
    json list = json::array();
    for (const Ticket& ticket : tickets_)
        list.push_back(stored(ticket));
    persistence_.save(kPart, json{{"nextId", nextId_}, {"tickets", std::move(list)}});
}

} // namespace devserver
