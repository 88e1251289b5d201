// The count the drawer's "Help & Support" badge shows: the tickets, fetched afresh, whose news the user has
// not opened yet.
#pragma once

#include "core/support/SupportNews.h"

#include <memory>

namespace kestrow {

class PreferenceStore;
class SupportTicketService;

class UnseenTicketNews : public SupportNews {
public:
    UnseenTicketNews(std::shared_ptr<SupportTicketService> tickets, PreferenceStore& preferences);

    QCoro::Task<int> unseenCount() override;

private:
    std::shared_ptr<SupportTicketService> tickets_;
    PreferenceStore& preferences_;
};

} // namespace kestrow
