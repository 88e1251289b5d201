// One thread of its own enters the namespace, so the rest of the test process stays where it is.
#include "SimulatedTunnelServer.h"

#include "PacketAnswer.h"
#include "TunnelWire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::testing {

namespace {

// The listening socket made inside the namespace, or the reason it could not be made.
int listenInside(const QString& ns, const QString& address, quint16 port, std::string& problem) {
    // setns moves only the calling thread, so this has to run on the server's own thread. A socket
    // belongs to the namespace it was made in, which is why entering comes before making it.
    const QByteArray path = ("/run/netns/" + ns).toUtf8();
    const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) {
        if (nsFd >= 0)
            ::close(nsFd);
        problem = "cannot enter network namespace " + ns.toStdString();
        return -1;
    }
    ::close(nsFd);
    // Non-blocking, so that the read loop in serve ends when no message is left and the thread
    // goes back to watching stop_.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (fd < 0 || inet_pton(AF_INET, address.toUtf8().constData(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        if (fd >= 0)
            ::close(fd);
        problem = "cannot listen on " + address.toStdString() + ":" + std::to_string(port);
        return -1;
    }
    return fd;
}

} // namespace

// Returns only after the thread has reported its socket bound, so a test can send to the address
// straight away.
SimulatedTunnelServer::SimulatedTunnelServer(const NetworkNamespace& ns, const QString& address, quint16 port)
    : stop_(eventfd(0, EFD_CLOEXEC)) {
    if (stop_ < 0)
        throw std::runtime_error("cannot make an eventfd");
    std::promise<std::string> listening;
    std::future<std::string> outcome = listening.get_future();
    thread_ = std::thread([this, name = ns.name(), address, port, &listening] {
        std::string problem;
        const int fd = listenInside(name, address, port, problem);
        // An empty text means the socket is listening; anything else is the reason it is not.
        listening.set_value(problem);
        if (fd >= 0) {
            serve(fd);
            ::close(fd);
        }
    });
    if (const std::string problem = outcome.get(); !problem.empty()) {
        // The destructor does not run when the constructor throws, so the thread and the eventfd
        // are dealt with here. Destroying a thread not yet joined would end the process.
        thread_.join();
        ::close(stop_);
        throw std::runtime_error(problem);
    }
}

SimulatedTunnelServer::~SimulatedTunnelServer() {
    const uint64_t one = 1;
    // Makes the eventfd readable, which wakes a poll that has no timeout. It is closed only after
    // the join, because the thread watches it until then.
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
}

void SimulatedTunnelServer::serve(int socketFd) {
    // One type byte, then the packet. Replies are built in the same buffer.
    unsigned char message[1 + 65536];
    for (;;) {
        pollfd fds[2] = {{socketFd, POLLIN, 0}, {stop_, POLLIN, 0}};
        // A poll cut short, by a signal for instance, is tried again.
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            return;
        sockaddr_in client{};
        socklen_t clientLength = sizeof client;
        ssize_t n;
        while ((n = ::recvfrom(socketFd, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&client),
                               &clientLength)) > 0) {
            // Answers go to wherever the message came from: an engine that moved to another network is
            // answered there.
            const auto reply = [&](std::size_t length) {
                ::sendto(socketFd, message, length, 0, reinterpret_cast<const sockaddr*>(&client),
                         clientLength);
            };
            // A keepalive is answered with its type byte alone, whatever its length.
            if (message[0] == helper::wire::kKeepalive) {
                reply(1);
            } else if (message[0] == helper::wire::kData && n > 1 &&
                       helper::turnIntoAnswer(message + 1, std::size_t(n - 1))) {
                // The packet was rewritten in place behind its type byte, so the answer is as long
                // as the message: 85 bytes for a packet of 84. Packets that turnIntoAnswer
                // declines get no reply and are not counted.
                reply(std::size_t(n));
                ++answered_;
            }
            // recvfrom overwrites the length with the sender's, so it is set back to the full size
            // before the next read.
            clientLength = sizeof client;
        }
    }
}

} // namespace kestrow::testing
