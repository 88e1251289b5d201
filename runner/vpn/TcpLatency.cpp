/*
 * Times one blocking TCP connect and closes the socket again without sending any data.
 */
#include "TcpLatency.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::runner {

int tcpLatencyMs(const QString& host, int port, int previous) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return previous;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    // An unparsable host leaves 0.0.0.0, whose connect fails.
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    const timeval limit{3, 0};
    // On Linux the send time-out also bounds connect, so it has to be set before the call.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    QElapsedTimer elapsed;
    elapsed.start();
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Read before close, so that closing is not counted.
    const qint64 ms = elapsed.nsecsElapsed() / 1'000'000;
    close(fd);
    if (result != 0)
        return previous;
    // Whole milliseconds, rounded down: 12.7 ms gives 12, and 0.3 ms gives 1.
    return ms < 2 ? 1 : int(ms);
}

} // namespace kestrow::runner
