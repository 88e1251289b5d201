// The help centre: the way to the live chat, the user's tickets with their statuses, one ticket's details
// with the team's answer, and a new ticket. The list is fetched when the page opens, on request (a pull
// on the list), after a ticket's sheet closes and after a ticket was created; only the latest fetch counts.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/support/domain/SeenTickets.h"
#include "features/support/domain/SupportTicket.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class SupportTicketService;

class HelpViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// A list fetch is running: a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Nothing to list, or the last fetch failed: the screen says there are no tickets.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    /// The tiles in the order received, each a map as ticketMap describes.
    Q_PROPERTY(QVariantList tickets READ tickets NOTIFY changed)
    /// The ticket whose sheet is open, as ticketMap describes with its description and the team's answer.
    Q_PROPERTY(QVariantMap ticket READ ticket NOTIFY ticketOpened)
    /// A new ticket is on its way: the sheet's button shows progress and takes no taps.
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

public:
    // Fetches the list at once.
    HelpViewModel(std::shared_ptr<SupportTicketService> service, PreferenceStore& preferences,
                  Navigator navigator, QObject* parent = nullptr);
    ~HelpViewModel() override;

    bool loading() const { return loading_; }
    bool empty() const { return !loading_ && tickets_.isEmpty(); }
    QVariantList tickets() const;
    QVariantMap ticket() const { return ticket_; }
    bool submitting() const { return submitting_; }

    Q_INVOKABLE void refresh();
    // Marks the ticket's state seen, fetches its details (falling back to the listed record) and then
    // announces ticketOpened.
    Q_INVOKABLE void openTicket(const QString& id);
    // Its sheet has closed: the list may have moved on meanwhile.
    Q_INVOKABLE void ticketClosed();
    // Sends the ticket with both texts trimmed; nothing while either is blank or a ticket is on its way.
    Q_INVOKABLE void submit(const QString& subject, const QString& description);
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void back();

    // id, subject (empty when none), status (the backend's word), statusKey (the chip's catalogue key,
    // empty for an unknown status, which shows its own word), tone ("blue", "amber", "green", "slate"),
    // description and resolutionNote (empty when blank).
    static QVariantMap ticketMap(const SupportTicket& ticket, const QString& listedStatus);

signals:
    void changed();
    void ticketOpened();
    // The new-ticket sheet closes with success.
    void ticketCreated();

private:
    QCoro::Task<> fetch(quint64 generation);
    QCoro::Task<> showDetails(SupportTicket listed, quint64 generation);
    QCoro::Task<> send(QString subject, QString description);

    std::shared_ptr<SupportTicketService> service_;
    SeenTickets seen_;
    Navigator navigator_;
    QList<SupportTicket> tickets_;
    QVariantMap ticket_;
    bool loading_ = false;
    bool submitting_ = false;
    quint64 latestFetch_ = 0;
    quint64 latestOpen_ = 0;
};

} // namespace kestrow
