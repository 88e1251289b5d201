// The support tickets' three backend calls through the ApiClient's main client. As with the chat's calls,
// errors are not handled here: each call throws the Failure ApiClient::mapError makes of what went wrong.
#pragma once

#include "features/support/domain/SupportTicket.h"

#include <QList>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;

class SupportTicketService {
public:
    explicit SupportTicketService(std::shared_ptr<ApiClient> api);

    // GET /support/tickets; an answer of another shape than SupportTicket::listFromJson reads is empty.
    QCoro::Task<QList<SupportTicket>> list();
    // GET /support/tickets/<id>; nothing when the answer is not an object.
    QCoro::Task<std::optional<SupportTicket>> details(QString id);
    // POST /support/tickets; the answer is not read.
    QCoro::Task<> create(QString subject, QString description);

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
