// Loopback listeners with a per-listener answer delay, served by one thread with poll().
#include "ProbeListeners.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {
namespace {

// Connections held open at once; beyond this a new one is closed at once rather than exhausting the
// process's descriptors.
constexpr std::size_t maxHeld = 512;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("probe listener: ") + what + ": " + std::strerror(errno));
}

int openListener(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fail("bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

ProbeListeners::ProbeListeners(const std::vector<std::chrono::milliseconds>& delays) {
    try {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            fail("pipe");
        wakeRead_ = pipe[0];
        wakeWrite_ = pipe[1];
        for (const auto delay : delays) {
            Listener listener;
            listener.delay = delay;
            listener.socket = openListener(listener.port);
            listeners_.push_back(listener);
        }
    } catch (...) {
        for (const auto& listener : listeners_)
            ::close(listener.socket);
        if (wakeRead_ >= 0) {
            ::close(wakeRead_);
            ::close(wakeWrite_);
        }
        throw;
    }
    thread_ = std::thread([this] { run(); });
}

ProbeListeners::~ProbeListeners() {
    const char stop = 1;
    while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    for (const auto& listener : listeners_)
        ::close(listener.socket);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

// The kernel completes the handshake before accept() whatever the listener does, so the delay is given
// to what a peer can observe after it: the connection stays open for the node's delay, then closes.
// Accepting at once also keeps the backlog from filling while connections wait out their delay.
void ProbeListeners::acceptAll(const Listener& listener) {
    for (;;) {
        const int fd = ::accept4(listener.socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // EAGAIN once the queue is empty; any other error drops only that connection
        if (held_.size() >= maxHeld) {
            ::close(fd);
            continue;
        }
        held_.push_back({fd, std::chrono::steady_clock::now() + listener.delay});
    }
}

void ProbeListeners::run() {
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        polled.push_back({wakeRead_, POLLIN, 0});
        for (const auto& listener : listeners_)
            polled.push_back({listener.socket, POLLIN, 0});

        int timeoutMs = -1;
        const auto now = std::chrono::steady_clock::now();
        if (!held_.empty()) {
            const auto next = std::min_element(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
                return a.closeAt < b.closeAt;
            });
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->closeAt - now);
            timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        }

        if (::poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR)
            break;
        if (polled[0].revents != 0)
            break;
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            if (polled[i + 1].revents & POLLIN)
                acceptAll(listeners_[i]);
        }

        const auto after = std::chrono::steady_clock::now();
        std::erase_if(held_, [after](const Held& held) {
            if (held.closeAt > after)
                return false;
            ::close(held.socket);
            return true;
        });
    }
    for (const auto& held : held_)
        ::close(held.socket);
    held_.clear();
}

} // namespace devserver
