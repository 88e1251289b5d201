// A network namespace owned by one test: created empty (loopback up) and removed with everything still
// running in it, so firewall rules, routes and interfaces a test makes never reach the machine's own
// network.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow::testing {

class NetworkNamespace {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // "kestrow-test-<pid>-<n>"
    QString name() const { return name_; }

    struct Result {
        int exitCode = -1;
        QByteArray output;
        QByteArray errorOutput;
    };
    // Runs a program inside the namespace and waits for it.
    Result run(const QStringList& command, const QByteArray& input = {}) const;
    // "ip -n <name> …", throwing when it fails: for setting the namespace up.
    void ip(const QStringList& arguments) const;
    // The program and arguments that start `command` inside the namespace from a QProcess.
    static QString ipProgram();
    QStringList execArguments(const QStringList& command) const;

    // A network with a way out, as a desktop has one: a veth pair "uplink0"/"uplink1" (both ends here),
    // 198.51.100.2/24 on uplink0 and a default route through 198.51.100.1.
    void addUplink() const;
    // A veth pair with `name` here and `peerName` in `peer`; neither end is ever in the main namespace.
    void addVethPair(const QString& name, const NetworkNamespace& peer, const QString& peerName) const;

    struct Interface {
        QString name;
        // "address/prefix"
        QStringList ipv4;
        quint64 rxBytes = 0;
        quint64 txBytes = 0;
        quint64 rxPackets = 0;
        quint64 txPackets = 0;
    };
    QList<Interface> interfaces() const;
    std::optional<Interface> interfaceWithAddress(const QString& ipv4) const;
    std::optional<Interface> interfaceNamed(const QString& name) const;
    // Pids of every process whose network namespace this is.
    QList<qint64> processes() const;
    // Moves the calling thread, and whatever it starts afterwards, into the namespace for good, with a
    // /sys of its own that lists the namespace's interfaces, as "ip netns exec" does for a process. The
    // rest of the process stays where it is. Throws when the kernel refuses.
    void enterOnCurrentThread() const;
    // Sends `count` UDP datagrams from inside the namespace; returns how many the kernel accepted.
    int sendUdp(const QString& address, quint16 port, int count) const;

private:
    QString name_;
};

} // namespace kestrow::testing
