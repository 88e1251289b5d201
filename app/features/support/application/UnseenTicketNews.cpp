#include "UnseenTicketNews.h"

#include "core/utils/Attempt.h"
#include "features/support/domain/SeenTickets.h"
#include "features/support/infrastructure/SupportTicketService.h"

namespace kestrow {

UnseenTicketNews::UnseenTicketNews(std::shared_ptr<SupportTicketService> tickets,
                                   PreferenceStore& preferences)
    : tickets_(std::move(tickets))
    , preferences_(preferences) {}

QCoro::Task<int> UnseenTicketNews::unseenCount() {
    // Held by the frame, so the service outlives the call whatever happens to this object's owner.
    const std::shared_ptr<SupportTicketService> tickets = tickets_;
    PreferenceStore& preferences = preferences_;
    const Either<Failure, QList<SupportTicket>> listed = co_await attempt(tickets->list());
    co_return listed.fold(
        [](const Failure&) { return 0; },
        [&preferences](const QList<SupportTicket>& all) { return SeenTickets(preferences).unseenNews(all); });
}

} // namespace kestrow
