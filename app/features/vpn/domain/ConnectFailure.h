// Why a connect request got no grant. Caught as a plain Failure it is one like any other — the kind and
// message the user is shown; the connection controller also reads what the log and the operators' report
// say about it.
#pragma once

#include "core/error/Failure.h"

#include <QStringList>
#include <optional>

namespace kestrow {

class ConnectFailure : public Failure {
public:
    // The exchange with the backend failed: no answer, or an error status. details say how the exchange
    // ended and what of the backend's answer the log may show, a line each.
    static ConnectFailure exchange(Failure shown, std::optional<int> status, QStringList details);
    // Anything else, such as an answer that is no grant; detail says what.
    static ConnectFailure other(QString detail);

    // Only a failed exchange is worth a report to the operators.
    bool fromExchange() const { return fromExchange_; }
    // The error status of a failed exchange that got an answer.
    const std::optional<int>& status() const { return status_; }
    const QStringList& details() const { return details_; }

private:
    ConnectFailure(Failure shown, bool fromExchange, std::optional<int> status, QStringList details);

    bool fromExchange_;
    std::optional<int> status_;
    QStringList details_;
};

} // namespace kestrow
