/*
 * Opens a non-blocking route netlink socket bound to the given groups and discards its messages
 * unparsed, so its becoming readable is the whole signal.
 */
#include "NetworkChanges.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrow::helper {

int openNetworkChanges(unsigned groups) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // nl_pid stays 0, which lets the kernel assign the socket's address.
    local.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void drainNetworkChanges(int fd) {
    char buffer[8192];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

} // namespace kestrow::helper
