// How soon traffic flows through the tunnel again after the network changes under it: from the moment the
// network is back (the start of the command that gives the client its default route again) to the first
// answer through the tunnel. The pieces are the real ones: the native host (kestrow-vpnhost) with
// reconnect on network change turned on, as the app sends it, and the helper daemon whose simulated engine
// carries the tunnel over a veth uplink to a server in a second namespace. A network can come back in two
// ways: soon enough for the engine to ride the loss out (it moves its way to the server onto the returning
// network), or after the engine gave up, when the host's reconnect after its 2 s settle delay brings the
// tunnel back. Both, a swap to another uplink, and a resume after suspend (a long loss,
// KESTROW_BENCH_SUSPEND_SECONDS, 60 unless set; 0 leaves it out) are printed as plain lines; Google
// Benchmark's options, which ./dev bench passes to every benchmark, are ignored.
#include "ControlWatch.h"
#include "Moments.h"
#include "NetworkNamespace.h"
#include "SimulatedTunnelServer.h"
#include "Uplink.h"
#include "VpnHostProcess.h"
#include "helper/HelperFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

using namespace kestrow::testing;
using namespace kestrow::bench;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr int kRuns = 5;
constexpr double kGoalMs = 3000;
// Within the engine's three seconds without an answer from the server, and well beyond them.
constexpr auto kBriefLoss = 1s;
constexpr auto kLongLoss = 6s;
constexpr auto kAnswerLimit = 30s;

const QString kServer = QStringLiteral("203.0.113.10");
constexpr quint16 kTunnelPort = 51820;
const QString kWorld = QStringLiteral("198.51.100.7");
constexpr quint16 kEchoPort = 7;

const Uplink kWired{
    .clientEnd = "wired0", .networkEnd = "wired1", .clientIpv4 = "192.0.2.2", .gatewayIpv4 = "192.0.2.1"};
const Uplink kRadio{
    .clientEnd = "radio0", .networkEnd = "radio1", .clientIpv4 = "198.18.0.2", .gatewayIpv4 = "198.18.0.1"};

std::chrono::seconds suspendLength() {
    const QByteArray asked = qgetenv("KESTROW_BENCH_SUSPEND_SECONDS");
    return std::chrono::seconds(asked.isEmpty() ? 60 : std::max(0, asked.toInt()));
}

// A UDP socket that lives in `ns`, made by a short-lived thread that alone enters it.
int udpSocketInside(const NetworkNamespace& ns) {
    int fd = -1;
    std::thread maker([&] {
        const int nsFd = ::open(("/run/netns/" + ns.name()).toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        if (nsFd >= 0 && setns(nsFd, CLONE_NEWNET) == 0)
            fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (nsFd >= 0)
            ::close(nsFd);
    });
    maker.join();
    if (fd < 0)
        throw std::runtime_error("cannot make a socket inside " + ns.name().toStdString());
    return fd;
}

// Datagrams to an address in the world, numbered. Nothing there answers them; the tunnel's server does,
// and the kill switch keeps them from going anywhere but into the tunnel.
class TunnelPing {
public:
    explicit TunnelPing(const NetworkNamespace& client)
        : fd_(udpSocketInside(client)) {
        target_.sin_family = AF_INET;
        target_.sin_port = htons(kEchoPort);
        inet_pton(AF_INET, kWorld.toUtf8().constData(), &target_.sin_addr);
    }
    ~TunnelPing() { ::close(fd_); }
    TunnelPing(const TunnelPing&) = delete;
    TunnelPing& operator=(const TunnelPing&) = delete;

    // Pings every 10 ms from now on; the moment the first of these pings is answered.
    std::optional<Clock::time_point> firstAnswer() {
        const quint64 first = next_;
        const auto deadline = Clock::now() + kAnswerLimit;
        while (Clock::now() < deadline) {
            const quint64 number = next_++;
            ::sendto(fd_, &number, sizeof number, 0, reinterpret_cast<const sockaddr*>(&target_),
                     sizeof target_);
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0)
                continue;
            quint64 answered = 0;
            while (::recv(fd_, &answered, sizeof answered, 0) == sizeof answered)
                if (answered >= first)
                    return Clock::now();
        }
        return std::nullopt;
    }

private:
    int fd_;
    sockaddr_in target_{};
    quint64 next_ = 0;
};

struct Recovery {
    double ms = 0;
    // From the network's return to the host's connect request and to the helper's "up", when the host
    // reconnected.
    std::optional<double> requestMs;
    std::optional<double> upMs;
};

void printFigures(const char* what, const std::vector<Recovery>& runs) {
    std::vector<double> totals;
    std::vector<double> toRequest;
    std::vector<double> toUp;
    for (const Recovery& run : runs) {
        totals.push_back(run.ms);
        if (run.requestMs && run.upMs) {
            toRequest.push_back(*run.requestMs);
            toUp.push_back(*run.upMs - *run.requestMs);
        }
    }
    const Figures total = figuresOf(totals);
    std::printf("  %-46s median %7.1f ms  min %7.1f ms  max %7.1f ms  %s\n", what, total.median, total.min,
                total.max, total.max <= kGoalMs ? "within the goal" : "MISSES the goal");
    if (toRequest.empty()) {
        std::printf("  %-46s the tunnel survived: no reconnect in %zu runs\n", "", runs.size());
        return;
    }
    std::printf(
        "  %-46s %zu of %zu runs reconnected; medians: to the host's connect request %.1f ms, from it "
        "to the helper's \"up\" %.1f ms\n",
        "", toRequest.size(), runs.size(), figuresOf(toRequest).median, figuresOf(toUp).median);
}

bool isStatus(const json& line, const char* status) {
    return line.value("channel", "") == "com.harbex/vpn/events" && line["event"]["status"] == status;
}

class RecoveryRun {
public:
    // Everything stands, connected, once this returns nothing; otherwise why not.
    std::optional<QString> setUp() {
        client_ = std::make_unique<NetworkNamespace>();
        network_ = std::make_unique<NetworkNamespace>();
        network_->ip({"addr", "add", kServer + "/32", "dev", "lo"});
        network_->ip({"addr", "add", kWorld + "/32", "dev", "lo"});
        plugIn(*client_, *network_, *uplink_);
        server_ = std::make_unique<SimulatedTunnelServer>(*network_, kServer, kTunnelPort);

        host_ = std::make_unique<VpnHostProcess>(
            QProcessEnvironment(), QStringList{NetworkNamespace::ipProgram()} + client_->execArguments({}));
        QFile version(host_->stateDir() + "/version");
        if (!version.open(QIODevice::WriteOnly) || version.write("1\n") != 2)
            return QStringLiteral("cannot write the helper's version file");
        version.close();
        daemon_ = std::make_unique<HelperDaemon>(
            *client_, host_->stateDir(), logs_.filePath("daemon.log"),
            QStringList{"--engine", "simulate", "--server-port", QString::number(kTunnelPort)});
        const auto deadline = Clock::now() + 10s;
        while (daemon_->status() != "idle" && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (daemon_->status() != "idle")
            return QStringLiteral("the helper did not start: ") + QString::fromUtf8(daemon_->log());
        control_ = std::make_unique<ControlWatch>(host_->controlDir());
        ping_ = std::make_unique<TunnelPing>(*client_);

        host_->listen("com.harbex/vpn/events");
        host_->call("setAutoConnect", {{"boot", false}, {"networkChange", true}});
        host_->call("setKillSwitch", {{"enabled", true}});
        const json config = {
            {"outbounds",
             json::array({{{"type", "vless"}, {"server", kServer.toStdString()}, {"server_port", 443}}})}};
        host_->call("connect", {{"config", config.dump()}});
        if (!waitForStatus("connected", 30s))
            return QStringLiteral("the connect did not succeed: ") + QString::fromUtf8(daemon_->log());
        if (!ping_->firstAnswer())
            return QStringLiteral("nothing came back through the tunnel");
        return std::nullopt;
    }

    // The uplink goes away for `loss` and comes back.
    std::variant<Recovery, QString> lossAndReturn(std::chrono::milliseconds loss) {
        pullOut(*client_, *uplink_);
        std::this_thread::sleep_for(loss);
        return recoveryFrom(plugIn(*client_, *network_, *uplink_));
    }

    // The uplink goes away and another takes its place at once.
    std::variant<Recovery, QString> swap() {
        pullOut(*client_, *uplink_);
        uplink_ = uplink_ == &kWired ? &kRadio : &kWired;
        return recoveryFrom(plugIn(*client_, *network_, *uplink_));
    }

private:
    std::variant<Recovery, QString> recoveryFrom(Clock::time_point back) {
        const std::optional<Clock::time_point> answered = ping_->firstAnswer();
        if (!answered)
            return QStringLiteral("nothing came back through the tunnel after the network returned\n") +
                   QString::fromUtf8(daemon_->log().right(2000));
        if (!settle())
            return QStringLiteral("the host did not settle after the network returned");
        Recovery recovery{.ms = millisecondsBetween(back, *answered)};
        if (const auto request = control_->requestAfter(back)) {
            recovery.requestMs = millisecondsBetween(back, *request);
            if (const auto up = control_->upAfter(*request))
                recovery.upMs = millisecondsBetween(back, *up);
        }
        return recovery;
    }

    // The host's check 2 s after the network's return has run, and a reconnect it started has ended.
    bool settle() {
        const auto checked = Clock::now() + 3s;
        bool reconnecting = false;
        for (;;) {
            const auto now = Clock::now();
            if (now >= checked && !reconnecting)
                return true;
            const auto limit =
                reconnecting ? 30s : std::chrono::duration_cast<std::chrono::milliseconds>(checked - now);
            const std::optional<json> line = host_->next(limit);
            if (!line)
                return !reconnecting;
            if (isStatus(*line, "connecting"))
                reconnecting = true;
            else if (isStatus(*line, "connected"))
                reconnecting = false;
            else if (isStatus(*line, "failed") || isStatus(*line, "disconnected"))
                return false;
        }
    }

    bool waitForStatus(const char* status, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            const auto line =
                host_->next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (!line)
                return false;
            if (isStatus(*line, status))
                return true;
        }
        return false;
    }

    QTemporaryDir logs_;
    std::unique_ptr<NetworkNamespace> client_;
    std::unique_ptr<NetworkNamespace> network_;
    const Uplink* uplink_ = &kWired;
    std::unique_ptr<SimulatedTunnelServer> server_;
    std::unique_ptr<VpnHostProcess> host_;
    std::unique_ptr<HelperDaemon> daemon_;
    std::unique_ptr<ControlWatch> control_;
    std::unique_ptr<TunnelPing> ping_;
};

template <typename Step>
std::optional<std::vector<Recovery>> repeat(int runs, Step step) {
    std::vector<Recovery> recoveries;
    for (int i = 0; i < runs; ++i) {
        std::variant<Recovery, QString> outcome = step();
        if (const auto* failure = std::get_if<QString>(&outcome)) {
            std::fprintf(stderr, "recovery: %s\n", qPrintable(*failure));
            return std::nullopt;
        }
        recoveries.push_back(std::get<Recovery>(outcome));
    }
    return recoveries;
}

int measure() {
    RecoveryRun run;
    std::optional<QString> problem;
    try {
        problem = run.setUp();
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    if (problem) {
        std::fprintf(stderr, "recovery: %s\n", qPrintable(*problem));
        return 1;
    }
    std::printf("Recovery after a network change, from the network's return to traffic through the tunnel\n"
                "(goal: at most %.0f ms, including the host's 2 s settle delay), %d runs each:\n",
                kGoalMs, kRuns);
    const auto brief = repeat(kRuns, [&] { return run.lossAndReturn(kBriefLoss); });
    if (!brief)
        return 1;
    printFigures("uplink away 1 s and back", *brief);
    const auto longer = repeat(kRuns, [&] { return run.lossAndReturn(kLongLoss); });
    if (!longer)
        return 1;
    printFigures("uplink away 6 s and back (the engine gave up)", *longer);
    const auto swapped = repeat(kRuns, [&] { return run.swap(); });
    if (!swapped)
        return 1;
    printFigures("uplink swapped for another at once", *swapped);
    std::fflush(stdout);

    const std::chrono::seconds suspend = suspendLength();
    if (suspend.count() == 0) {
        std::printf("Resume after suspend: left out (KESTROW_BENCH_SUSPEND_SECONDS=0)\n");
        return 0;
    }
    const auto resumed = repeat(1, [&] { return run.lossAndReturn(suspend); });
    if (!resumed)
        return 1;
    std::printf("Resume after suspend, simulated by %llds without a network, one run: %.1f ms%s (%s)\n",
                static_cast<long long>(suspend.count()), resumed->front().ms,
                resumed->front().requestMs ? ", the host reconnected" : "",
                resumed->front().ms <= kGoalMs ? "within the goal" : "MISSES the goal");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::printf("recovery: skipped, needs root to create network namespaces\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    return measure();
}
