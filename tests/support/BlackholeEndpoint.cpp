// Fills the accept queue of a loopback listener that never accepts, so that further connects hang.
#include "BlackholeEndpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::testing {

namespace {

[[noreturn]] void fail(const char* what) {
    qFatal("BlackholeEndpoint: %s failed: %s", what, std::strerror(errno));
}

} // namespace

BlackholeEndpoint::BlackholeEndpoint() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("bind");
    // The kernel admits backlog + 1 connections; once they wait, it drops SYNs (tcp_abort_on_overflow
    // is off by default), so clients retransmit instead of being refused.
    if (listen(listener_, 0) != 0)
        fail("listen");
    socklen_t length = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);

    // Connect until one connect stays pending: that one shows the queue is full and has done its job.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            fail("socket");
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            fillers_.push_back(fd);
            continue;
        }
        if (errno != EINPROGRESS)
            fail("connect");
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = poll(&waiting, 1, 200);
        if (ready == 0) {
            close(fd);
            return;
        }
        int error = 0;
        socklen_t errorLength = sizeof error;
        if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
            errno = error;
            fail("filling the accept queue");
        }
        fillers_.push_back(fd);
    }
    errno = 0;
    fail("filling the accept queue within 64 connections");
}

BlackholeEndpoint::~BlackholeEndpoint() {
    for (const int fd : fillers_)
        close(fd);
    close(listener_);
}

quint16 BlackholeEndpoint::port() const {
    return port_;
}

} // namespace kestrow::testing
