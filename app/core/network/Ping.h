// The latency of a host as the time a TCP connection to it takes to open, name lookup included.
#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class Ping {
public:
    // Whole milliseconds from the start of the lookup to the established connection, which is closed at
    // once without a byte sent; none when the name does not resolve or the connection fails. It waits on
    // the event loop, never blocking it, and adds no time limit of its own: the socket layer's connect
    // time-out ends an attempt nobody answers.
    static QCoro::Task<std::optional<qint64>> measure(QString host, qint64 port);
};

} // namespace kestrow
