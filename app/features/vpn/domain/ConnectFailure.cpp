/*
 * Both factories go through the private constructor, which fixes the pairing: only a failed
 * exchange can carry a status.
 */
#include "ConnectFailure.h"

namespace kestrow {

ConnectFailure::ConnectFailure(Failure shown, bool fromExchange, std::optional<int> status,
                               QStringList details)
    : Failure(std::move(shown))
    , fromExchange_(fromExchange)
    , status_(status)
    , details_(std::move(details)) {}

ConnectFailure ConnectFailure::exchange(Failure shown, std::optional<int> status, QStringList details) {
    return ConnectFailure(std::move(shown), true, status, std::move(details));
}

ConnectFailure ConnectFailure::other(QString detail) {
    // The user gets the general unknown failure, while the detail is kept as the single line for
    // the log.
    return ConnectFailure(UnknownFailure(), false, std::nullopt, QStringList{std::move(detail)});
}

} // namespace kestrow
