/*
 * Pairs each ticket request with the function that reads its answer and hands both to apiCall,
 * which does the network work. The reader alone decides how an answer of an unexpected shape comes
 * out: an empty list, no ticket, or no notice taken.
 */
#include "SupportTicketService.h"

#include "core/network/ApiCall.h"

#include <QUrl>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

std::optional<SupportTicket> ticketIfObject(const json& value) {
    return value.is_object() ? std::optional(SupportTicket::fromJson(value)) : std::nullopt;
}

} // namespace

SupportTicketService::SupportTicketService(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<QList<SupportTicket>> SupportTicketService::list() {
    return apiCall(api_, "GET", QStringLiteral("/support/tickets"), std::nullopt,
                   &SupportTicket::listFromJson);
}

// An id of "a/b" is sent as "a%2Fb", so its slash cannot open another segment. Percent-encoding
// leaves ASCII only, which is why fromLatin1 loses nothing.
QCoro::Task<std::optional<SupportTicket>> SupportTicketService::details(QString id) {
    // An id is the backend's word, but it must stay one path segment whatever it holds.
    const QString path =
        QStringLiteral("/support/tickets/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    return apiCall(api_, "GET", path, std::nullopt, &ticketIfObject);
}

QCoro::Task<> SupportTicketService::create(QString subject, QString description) {
    return apiCall(api_, "POST", QStringLiteral("/support/tickets"),
                   json{{"subject", subject.toStdString()}, {"description", description.toStdString()}},
                   &ignoreAnswer);
}

} // namespace kestrow
