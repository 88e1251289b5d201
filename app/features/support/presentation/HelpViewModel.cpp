/*
 * Drives the help centre: it fetches the ticket list, opens one ticket's details and sends new
 * tickets, each in a coroutine launched from a plain method. Fetches carry a generation number, so
 * an answer overtaken by a newer request is dropped. After each wait a coroutine first checks that
 * the view model still exists and is open, and only then touches its members. Creating a ticket
 * and closing a ticket's sheet both lead back to refresh().
 */
#include "features/support/presentation/HelpViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/utils/Attempt.h"
#include "core/widgets/MessageBar.h"
#include "features/support/domain/TicketStatus.h"
#include "features/support/infrastructure/SupportTicketService.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace kestrow {

HelpViewModel::HelpViewModel(std::shared_ptr<SupportTicketService> service, PreferenceStore& preferences,
                             Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , service_(std::move(service))
    , seen_(preferences)
    , navigator_(std::move(navigator)) {
    refresh();
}

HelpViewModel::~HelpViewModel() = default;

QVariantList HelpViewModel::tickets() const {
    QVariantList list;
    for (const SupportTicket& ticket : tickets_)
        list << ticketMap(ticket, ticket.status);
    return list;
}

// The status comes apart from the ticket because the details may carry a newer one than the tile
// did. Chip text, tone and status word are all taken from listedStatus, so they agree with each
// other.
QVariantMap HelpViewModel::ticketMap(const SupportTicket& ticket, const QString& listedStatus) {
    const TicketStatus status = TicketStatus::of(listedStatus);
    // Blank means white space only; any other note keeps its spacing as received.
    const QString note = ticket.resolutionNote.trimmed().isEmpty() ? QString() : ticket.resolutionNote;
    return {{QStringLiteral("id"), ticket.id},
            {QStringLiteral("subject"), ticket.subject},
            {QStringLiteral("status"), listedStatus},
            {QStringLiteral("statusKey"), status.textKey},
            {QStringLiteral("tone"), TicketStatus::toneName(status.tone)},
            {QStringLiteral("description"), ticket.description},
            {QStringLiteral("resolutionNote"), note}};
}

void HelpViewModel::refresh() {
    if (isClosed())
        return;
    loading_ = true;
    emit changed();
    // The number is raised before the launch, so an earlier fetch still waiting is out of date
    // from here on.
    launch(fetch(++latestFetch_));
}

QCoro::Task<> HelpViewModel::fetch(quint64 generation) {
    QPointer<HelpViewModel> self(this);
    // A copy of the shared pointer in the coroutine keeps the service alive during the wait, even
    // if the view model goes first.
    const std::shared_ptr<SupportTicketService> service = service_;
    const Either<Failure, QList<SupportTicket>> listed = co_await attempt(service->list());
    // If fetch 1 answers after fetch 2 was started, it leaves here without ending the loading,
    // which is left to fetch 2. The null check must come first, as the other two read members.
    if (!self || self->isClosed() || generation != latestFetch_)
        co_return;
    // A failed fetch shows as an empty list, without an error.
    tickets_ = listed.fold([](const Failure&) { return QList<SupportTicket>(); },
                           [](const QList<SupportTicket>& all) { return all; });
    loading_ = false;
    emit changed();
}

void HelpViewModel::openTicket(const QString& id) {
    if (isClosed())
        return;
    const auto listed = std::find_if(tickets_.cbegin(), tickets_.cend(),
                                     [&id](const SupportTicket& ticket) { return ticket.id == id; });
    if (listed == tickets_.cend())
        return;
    // Done before the details are asked for, so the ticket counts as seen even if that fetch
    // fails. A store that fails is only logged, and the sheet opens all the same.
    if (!seen_.markSeen(listed->id, listed->status))
        qWarning().noquote() << "[Help] the seen ticket could not be remembered";
    // The record goes in by value: a refresh may replace tickets_ while the details are on their
    // way, which would leave a reference dangling.
    launch(showDetails(*listed, ++latestOpen_));
}

QCoro::Task<> HelpViewModel::showDetails(SupportTicket listed, quint64 generation) {
    QPointer<HelpViewModel> self(this);
    const std::shared_ptr<SupportTicketService> service = service_;
    const Either<Failure, std::optional<SupportTicket>> fetched =
        co_await attempt(service->details(listed.id));
    // When a second ticket is tapped before the first one's details arrive, only the second opens
    // a sheet.
    if (!self || self->isClosed() || generation != latestOpen_)
        co_return;
    const SupportTicket shown = fetched.fold(
        [&listed](const Failure&) { return listed; },
        [&listed](const std::optional<SupportTicket>& details) { return details.value_or(listed); });
    // The chip keeps the status the user tapped, even if the details moved on since.
    ticket_ = ticketMap(shown, listed.status);
    emit ticketOpened();
}

void HelpViewModel::ticketClosed() {
    refresh();
}

void HelpViewModel::submit(const QString& subject, const QString& description) {
    const QString trimmedSubject = subject.trimmed();
    const QString trimmedDescription = description.trimmed();
    if (isClosed() || submitting_ || trimmedSubject.isEmpty() || trimmedDescription.isEmpty())
        return;
    submitting_ = true;
    emit changed();
    launch(send(trimmedSubject, trimmedDescription));
}

QCoro::Task<> HelpViewModel::send(QString subject, QString description) {
    QPointer<HelpViewModel> self(this);
    const std::shared_ptr<SupportTicketService> service = service_;
    const Either<Failure, std::monostate> created = co_await attempt(service->create(subject, description));
    // No generation is needed, since submitting_ lets one creation run at a time.
    if (!self || self->isClosed())
        co_return;
    // Cleared for both outcomes, so that the user can try again after a failure.
    submitting_ = false;
    emit changed();
    const bool succeeded =
        created.fold([](const Failure&) { return false; }, [](const std::monostate&) { return true; });
    AppL10n& texts = *Texts::instance().current();
    if (!succeeded) {
        MessageBar::instance().showError(texts.couldNotCreateTicket());
        co_return;
    }
    emit ticketCreated();
    refresh();
    MessageBar::instance().showSuccess(texts.ticketCreated());
}

void HelpViewModel::openChat() {
    if (!isClosed())
        navigator_.push(QStringLiteral("/support"), {});
}

void HelpViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/home"));
}

} // namespace kestrow
