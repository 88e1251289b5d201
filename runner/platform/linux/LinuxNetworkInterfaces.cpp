/*
 * Finds the tunnel by asking the system for its interface addresses and reads traffic totals from
 * the kernel's statistics files. The name findTunnel() returns is what counters() takes; nothing
 * is cached between calls, so an interface that has gone simply yields nullopt.
 */
#include "LinuxNetworkInterfaces.h"

#include "platform/TunnelInterfacePrefix.h"

#include <QFile>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace kestrow::runner {

namespace {

std::optional<quint64> readCounter(const QString& interfaceName, const char* counter) {
    // The name comes from the system's own interface list, but keep it from walking the tree anyway.
    if (interfaceName.isEmpty() || interfaceName.contains(u'/') || interfaceName.startsWith(u'.'))
        return std::nullopt;
    QFile file(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(interfaceName, QLatin1String(counter)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint64 value = file.readAll().trimmed().toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// Both the name prefix and the address must match; the first such entry ends the loop.
std::optional<QString> LinuxNetworkInterfaces::findTunnel(const QString& ipv4Address) const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<QString> found;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        // getifaddrs lists an interface once per address and may give entries with no address at
        // all, so the pointer is tested before its family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        if (!name.startsWith(
                QLatin1String(kTunnelInterfacePrefix.data(), qsizetype(kTunnelInterfacePrefix.size()))))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) && ipv4Address == QLatin1String(text))
            found = name;
    }
    // The found name is a QString copy, so it survives freeing the list.
    freeifaddrs(list);
    return found;
}

std::optional<ByteCounters> LinuxNetworkInterfaces::counters(const QString& interfaceName) const {
    const auto received = readCounter(interfaceName, "rx_bytes");
    const auto sent = readCounter(interfaceName, "tx_bytes");
    // One counter without the other is discarded, so a caller does not mistake an unreadable total
    // for zero traffic.
    if (!received || !sent)
        return std::nullopt;
    return ByteCounters{*received, *sent};
}

} // namespace kestrow::runner
