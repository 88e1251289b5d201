// Namespace set-up through the ip command; traffic is sent from a thread that alone enters the namespace.
#include "NetworkNamespace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrow::testing {

namespace {

// Shared by all instances in the process. Together with the process id it keeps names apart
// between objects and between test programs running at once: process 4711 gets
// kestrow-test-4711-1, then kestrow-test-4711-2.
std::atomic<int> created{0};

// Runs a program to its end and collects its exit code and both outputs. One that does not start
// within ten seconds yields the untouched default result, and nothing is thrown, so callers must
// look at the exit code.
NetworkNamespace::Result runProgram(const QString& program, const QStringList& arguments,
                                    const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    NetworkNamespace::Result result;
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Input already queued is still delivered, then the program sees end of file. Without this, a
    // command that reads its standard input to the end would keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // The exit code means something only after a normal exit, so a program ended by a signal is
    // reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    return result;
}

} // namespace

QString NetworkNamespace::ipProgram() {
    // Looked up on first use and kept for the whole process. The system folders are searched
    // instead of PATH, which often lacks the sbin folders for ordinary users.
    static const QString path = [] {
        const QString found =
            QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
        return found.isEmpty() ? QStringLiteral("/usr/sbin/ip") : found;
    }();
    return path;
}

NetworkNamespace::NetworkNamespace()
    : name_(QStringLiteral("kestrow-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++created)) {
    const Result added = runProgram(ipProgram(), {"netns", "add", name_});
    if (added.exitCode != 0)
        throw std::runtime_error("cannot create network namespace " + name_.toStdString() + ": " +
                                 added.errorOutput.toStdString());
    ip({"link", "set", "lo", "up"});
}

NetworkNamespace::~NetworkNamespace() {
    // Only processes of this namespace, which the test started, are ended.
    const QDeadlineTimer deadline(10000);
    // The list is read again on each pass, which waits for killed processes to disappear and also
    // catches children started in between. After ten seconds the loop gives up, so a stuck process
    // cannot hang the test run.
    for (QList<qint64> pids = processes(); !pids.isEmpty() && !deadline.hasExpired(); pids = processes()) {
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
        QThread::msleep(20);
    }
    // Deleting removes the name, but the kernel keeps a namespace alive while a process is still
    // in it, hence the killing first. The result is ignored because a destructor must not throw.
    runProgram(ipProgram(), {"netns", "delete", name_});
}

// Hands back whatever the command returned, failures included, whereas ip() throws on a non-zero
// exit code.
NetworkNamespace::Result NetworkNamespace::run(const QStringList& command, const QByteArray& input) const {
    return runProgram(ipProgram(), execArguments(command), input);
}

void NetworkNamespace::ip(const QStringList& arguments) const {
    const Result result = runProgram(ipProgram(), QStringList{"-n", name_} + arguments);
    if (result.exitCode != 0)
        throw std::runtime_error("ip " + arguments.join(' ').toStdString() +
                                 " failed: " + result.errorOutput.toStdString());
}

// Holds only the arguments, so a caller that starts the process itself puts ipProgram() in front.
// For {"id", "-u"} the result is netns exec, the namespace name, id -u.
QStringList NetworkNamespace::execArguments(const QStringList& command) const {
    return QStringList{"netns", "exec", name_} + command;
}

void NetworkNamespace::addUplink() const {
    ip({"link", "add", "uplink0", "type", "veth", "peer", "name", "uplink1"});
    ip({"addr", "add", "198.51.100.2/24", "dev", "uplink0"});
    ip({"link", "set", "uplink0", "up"});
    ip({"link", "set", "uplink1", "up"});
    ip({"route", "add", "default", "via", "198.51.100.1"});
}

void NetworkNamespace::addVethPair(const QString& name, const NetworkNamespace& peer,
                                   const QString& peerName) const {
    // The command runs in this namespace and creates the second end directly in the peer's, so
    // neither end passes through the machine's own namespace. Both ends start down and without an
    // IPv4 address, which the caller sets through ip().
    ip({"link", "add", name, "type", "veth", "peer", "name", peerName, "netns", peer.name()});
}

QList<NetworkNamespace::Interface> NetworkNamespace::interfaces() const {
    // The -s option adds the traffic counters and -j makes the output JSON. If the command fails
    // there is no array to parse, and the list comes back empty.
    const Result result = runProgram(ipProgram(), {"-n", name_, "-j", "-s", "addr", "show"});
    QList<Interface> list;
    for (const QJsonValue& value : QJsonDocument::fromJson(result.output).array()) {
        const QJsonObject object = value.toObject();
        Interface interface;
        interface.name = object.value("ifname").toString();
        for (const QJsonValue& address : object.value("addr_info").toArray())
            if (address.toObject().value("family").toString() == "inet")
                interface.ipv4 << QStringLiteral("%1/%2")
                                      .arg(address.toObject().value("local").toString())
                                      .arg(address.toObject().value("prefixlen").toInt());
        const QJsonObject stats = object.value("stats64").toObject();
        // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2^53, far beyond
        // a test's traffic. A missing counter reads as 0.
        interface.rxBytes = quint64(stats.value("rx").toObject().value("bytes").toDouble());
        interface.txBytes = quint64(stats.value("tx").toObject().value("bytes").toDouble());
        interface.rxPackets = quint64(stats.value("rx").toObject().value("packets").toDouble());
        interface.txPackets = quint64(stats.value("tx").toObject().value("packets").toDouble());
        list << interface;
    }
    return list;
}

std::optional<NetworkNamespace::Interface> NetworkNamespace::interfaceWithAddress(const QString& ipv4) const {
    for (const Interface& interface : interfaces())
        for (const QString& address : interface.ipv4)
            if (address.section('/', 0, 0) == ipv4)
                return interface;
    return std::nullopt;
}

std::optional<NetworkNamespace::Interface> NetworkNamespace::interfaceNamed(const QString& name) const {
    for (const Interface& interface : interfaces())
        if (interface.name == name)
            return interface;
    return std::nullopt;
}

QList<qint64> NetworkNamespace::processes() const {
    const Result result = runProgram(ipProgram(), {"netns", "pids", name_});
    QList<qint64> pids;
    // The piece after the last newline is empty and converts to 0, which the check drops. That
    // matters to the destructor, since kill() with 0 or a negative number addresses whole process
    // groups.
    for (const QByteArray& line : result.output.split('\n'))
        if (const qint64 pid = line.trimmed().toLongLong(); pid > 0)
            pids << pid;
    return pids;
}

// Moves the calling thread for good, as nothing here switches it back, so call it on a thread set
// aside for this work. It needs the privileges for changing namespaces and mounts.
void NetworkNamespace::enterOnCurrentThread() const {
    const QByteArray path = ("/run/netns/" + name_).toUtf8();
    const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0)
        throw std::runtime_error("cannot open " + path.toStdString());
    // Must come before the mount below, because a new sysfs shows the network devices of the
    // namespace its mounting thread is in.
    const int entered = setns(nsFd, CLONE_NEWNET);
    ::close(nsFd);
    if (entered != 0)
        throw std::runtime_error("cannot enter network namespace " + name_.toStdString());
    // Network and mount namespaces both belong to the thread: a private mount namespace keeps the new /sys
    // from the rest of the process, and the slave propagation keeps it from the machine.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0 ||
        umount2("/sys", MNT_DETACH) != 0 || mount(path.constData(), "/sys", "sysfs", 0, nullptr) != 0)
        throw std::runtime_error("cannot mount a /sys for network namespace " + name_.toStdString());
}

int NetworkNamespace::sendUdp(const QString& address, quint16 port, int count) const {
    // Stays -1 if the thread cannot enter the namespace or open a socket, which tells a failed
    // set-up from 0, where no datagram was accepted.
    int accepted = -1;
    const QByteArray path = ("/run/netns/" + name_).toUtf8();
    const QByteArray target = address.toUtf8();
    // A namespace switch applies to the calling thread only, so a short-lived thread of its own makes it.
    std::thread sender([&] {
        const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) {
            if (nsFd >= 0)
                ::close(nsFd);
            // Failures leave by return, since an exception escaping a std::thread would end the
            // whole test process.
            return;
        }
        ::close(nsFd);
        const int socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socketFd < 0)
            return;
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(port);
        inet_pton(AF_INET, target.constData(), &destination.sin_addr);
        accepted = 0;
        const char payload[] = "kestrow-test-datagram";
        // Counts what the local kernel took, not what arrived. Each datagram carries 22 bytes: 21
        // characters and the closing null.
        for (int i = 0; i < count; ++i)
            if (::sendto(socketFd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&destination),
                         sizeof destination) == ssize_t(sizeof payload))
                ++accepted;
        ::close(socketFd);
    });
    // The thread uses this function's local variables by reference, so it must end before the
    // count is read and they go out of scope.
    sender.join();
    return accepted;
}

} // namespace kestrow::testing
