// Byte formatting and equality of the connection states.
#include "ConnectionState.h"

namespace kestrow {

QString ConnectionStats::formatBytes(qint64 bytes) {
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    // The bounds are exclusive: 1023 stays "1023B", while 1536 goes on to 1536 / 1024 = "1.5KB".
    // Negative counts also end here as plain bytes.
    if (bytes < kKilo)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes < kMega)
        return QString::number(double(bytes) / kKilo, 'f', 1) + QStringLiteral("KB");
    // Tested ahead of megabytes because the last return takes whatever is left, here 1048576 up to
    // just under 1073741824.
    if (bytes >= kGiga)
        return QString::number(double(bytes) / kGiga, 'f', 2) + QStringLiteral("GB");
    return QString::number(double(bytes) / kMega, 'f', 1) + QStringLiteral("MB");
}

ActiveConnection ActiveConnection::withStatus(QString newStatus) const {
    ActiveConnection copy = *this;
    copy.status = std::move(newStatus);
    return copy;
}

ConnectionState ConnectionState::connected(ActiveConnection connection, ConnectionStats stats) {
    ConnectionState state(Kind::Connected);
    state.connection_ = std::move(connection);
    state.stats_ = stats;
    return state;
}

ConnectionState ConnectionState::failed(QString message) {
    ConnectionState state(Kind::Failed);
    state.message_ = std::move(message);
    return state;
}

bool ConnectionState::tunnelUp() const {
    // The kind alone is not enough: after withStatus("connecting") the state can still be
    // Connected, and this gives false.
    return kind_ == Kind::Connected && connection_ && connection_->status == QStringLiteral("connected");
}

bool ConnectionState::operator==(const ConnectionState& other) const {
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::Connected:
        // The connection part compares only id and status, so two states that differ just in node,
        // protocol or start time are equal when their counters match.
        return connection_ == other.connection_ && stats_ == other.stats_;
    case Kind::Failed:
        return message_ == other.message_;
    default:
        return true;
    }
}

} // namespace kestrow
