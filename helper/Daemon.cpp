// The daemon is one thread and one poll loop: inotify (or a timer) wakes it for requests, a signalfd for
// engine exits and termination. A tunnel is "wanted" from a "connect" until a "stop"; while it is wanted
// and the kill switch is on, the firewall table stays, whatever happens to the engines.
#include "Daemon.h"

#include "ControlDirectory.h"
#include "EngineConfigCheck.h"
#include "KillSwitch.h"
#include "Log.h"
#include "NetworkChanges.h"
#include "Process.h"
#include "SimulatedEngine.h"
#include "Values.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrow::helper {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Counted on the raw file, before readWord trims it, so surrounding blanks use up the limit too.
constexpr std::size_t kWordLimit = 64;
constexpr std::size_t kSolvaneLimit = 256 * 1024;
constexpr std::size_t kNembraLimit = 64 * 1024;
constexpr int kEngineGraceMs = 3000;
// The detached daemon logs to a file under the state directory; whatever floods it, it stays this small.
constexpr std::size_t kLogLimit = 1024 * 1024;

// The interface carrying the tunnel address whose name has the platform's tunnel prefix; empty if none.
std::string findTunnelInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    in_addr wanted{};
    inet_pton(AF_INET, kTunnelAddress, &wanted);
    std::string found;
    for (ifaddrs* entry = list; entry && found.empty(); entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (address->sin_addr.s_addr == wanted.s_addr && std::string_view(entry->ifa_name).starts_with("tun"))
            found = entry->ifa_name;
    }
    // found is a string of its own, so it stays valid after the list holding the names is freed.
    freeifaddrs(list);
    return found;
}

// Owns one descriptor and closes it once. Moving leaves -1 behind; without that, a growing vector
// of these would close descriptors still in use.
struct Descriptor {
    explicit Descriptor(int descriptor)
        : fd(descriptor) {}
    Descriptor(Descriptor&& other) noexcept
        : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// An engine file as a sealed in-memory copy, handed to the engines as an open descriptor: their user
// cannot read root's files, nobody else can open the copy, and nobody can change it under them.
Descriptor sealedCopy(const char* name, const std::string& content) {
    Descriptor copy(memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // The order matters: the write seal would forbid the write, and the write leaves the offset at
    // the end, so it is set back for a reader that starts at the current position. On any failure
    // the destructor closes the half-made copy and the caller sees -1.
    if (copy.fd < 0 || ::write(copy.fd, content.data(), content.size()) != ssize_t(content.size()) ||
        fcntl(copy.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        lseek(copy.fd, 0, SEEK_SET) != 0)
        return Descriptor(-1);
    return copy;
}

// Where an engine finds the descriptor passed to it in position `index`.
std::string passedFdPath(std::size_t index) {
    // Descriptors 0 to 2 are the standard streams, so index 0 is /proc/self/fd/3 and index 1 is
    // /proc/self/fd/4. The order of passedFds in handleConnect must match.
    return "/proc/self/fd/" + std::to_string(3 + index);
}

// state_ is what the client is told, wanted_ is what the client asked for, and they differ on
// purpose: Down and Failed can leave wanted_ true, and enforceKillSwitch looks only at wanted_.
// Everything runs on the one thread of run, so no member needs a lock.
class Daemon {
public:
    Daemon(const DaemonOptions& options, ControlDirectory control, Confinement confinement)
        : options_(options)
        , control_(std::move(control))
        , confinement_(confinement) {}

    int run();

private:
    // setStatus uses the value as an index into kWords, so both must keep the same order.
    enum class State { Idle, Starting, Up, Down, Failed };

    void setStatus(State state);
    void reconcileAtStart();
    void scan();
    void handleConnect();
    void handleStop();
    void refuseConnect(const std::string& reason);
    void refreshKillSwitchSetting();
    bool enforceKillSwitch();
    void stopEngines();
    void checkEngines();
    void checkStarting();
    // A small file's trimmed content; nullopt when missing or refused (then `problem` says why).
    std::optional<std::string> readWord(const char* name, std::string& problem) const;

    // Held by reference: the options must outlive the daemon.
    const DaemonOptions& options_;
    ControlDirectory control_;
    Confinement confinement_;
    State state_ = State::Idle;
    // The word the status file was last given; a file rewritten with the same word would only wake the
    // directory watch again.
    std::optional<std::string> writtenStatus_;
    // A connect sets it even if it is then refused, and only a stop clears it; at startup it is
    // recovered from the status file.
    bool wanted_ = false;
    bool killSwitch_ = false;
    std::string serverIp_;
    std::string tunnel_;
    // Engines started and not yet reaped; checkEngines and stopEngines take them out.
    std::vector<pid_t> engines_;
    Clock::time_point upDeadline_;
    // The script of the last successful application; nullopt makes the next enforceKillSwitch
    // apply its rules whatever they are.
    std::optional<std::string> appliedScript_;
    bool killSwitchActive_ = false;
    std::string lastKillSwitchProblem_;
};

// state_ changes even when the file cannot be written. A failed write clears writtenStatus_, so
// the next call tries again even with the same word.
void Daemon::setStatus(State state) {
    static constexpr const char* kWords[] = {"idle", "starting", "up", "down", "failed"};
    state_ = state;
    const std::string word = kWords[int(state)];
    if (writtenStatus_ == word)
        return;
    logLine("status: " + word);
    if (control_.writeStatus(word))
        writtenStatus_ = word;
    else
        writtenStatus_.reset();
}

// problem is set on a refusal and otherwise left alone, so a caller that passes it in empty can
// tell a refused file from a missing one. An empty file gives an empty string, not nullopt.
std::optional<std::string> Daemon::readWord(const char* name, std::string& problem) const {
    const ControlDirectory::ReadResult result = control_.read(name, kWordLimit);
    if (!result.refusal.empty())
        problem = std::string(name) + " " + result.refusal;
    if (!result.content)
        return std::nullopt;
    return std::string(trimmed(*result.content));
}

// Works out the rules from wanted_, killSwitch_, serverIp_ and tunnel_, so callers change those
// first and then call this. Equal scripts are skipped, which makes repeated calls cheap. After a
// failure appliedScript_ keeps its old value, so the next call with the same settings tries again.
bool Daemon::enforceKillSwitch() {
    std::optional<KillSwitchRules> rules;
    if (wanted_ && killSwitch_)
        rules = KillSwitchRules{serverIp_, tunnel_};
    const std::string script = killSwitchScript(rules);
    if (appliedScript_ == script)
        return true;
    if (!applyKillSwitch(rules))
        return false;
    if (rules.has_value() != killSwitchActive_)
        logLine(rules ? "kill switch on" : "kill switch off");
    killSwitchActive_ = rules.has_value();
    appliedScript_ = script;
    return true;
}

// Rebuilds the wanted state from the files of the previous run. A status of "up" becomes Down, not
// Up, because this process has no engines yet; a kill switch setting that cannot be parsed counts
// as off.
void Daemon::reconcileAtStart() {
    // Asked before enforceKillSwitch below, which may itself install or remove the table.
    const bool leftover = killSwitchPresent();
    std::string problem;
    const std::optional<std::string> previous = readWord("status", problem);
    wanted_ = previous &&
              (*previous == "starting" || *previous == "up" || *previous == "down" || *previous == "failed");
    if (const auto value = readWord("killswitch", problem))
        killSwitch_ = parseSwitch(*value).value_or(false);
    if (const auto value = readWord("server_ip", problem))
        serverIp_ = canonicalIpv4(*value).value_or("");
    // Whatever a crashed run left behind is replaced by exactly what the current settings call for.
    appliedScript_.reset();
    enforceKillSwitch();
    if (leftover)
        logLine(std::string("a kill switch table was left by a previous run: ") +
                (wanted_ && killSwitch_ ? "kept, the tunnel is still wanted" : "removed"));
    setStatus(wanted_ ? State::Down : State::Idle);
}

// wanted_ stays true, so with the kill switch on, a refused connect still leaves traffic blocked
// until a stop. Engines are stopped first because the refusal may come after some of them were
// started.
void Daemon::refuseConnect(const std::string& reason) {
    logLine("connect refused: " + reason);
    stopEngines();
    enforceKillSwitch();
    setStatus(State::Failed);
}

// Reads every setting afresh, checks it, installs the kill switch and only then starts the
// engines. It ends in Starting at best; checkStarting decides later whether the tunnel is up. Any
// earlier problem leaves through refuseConnect.
void Daemon::handleConnect() {
    setStatus(State::Starting);
    wanted_ = true;
    stopEngines();
    // Until checkStarting finds the new interface, the rules must not name the previous one.
    tunnel_.clear();

    std::string problem;
    // A missing file means off and a refused one ends the connect. If the value cannot be parsed,
    // killSwitch_ keeps its earlier value, and refuseConnect enforces that one.
    if (const auto value = readWord("killswitch", problem)) {
        const auto parsed = parseSwitch(*value);
        if (!parsed)
            return refuseConnect("killswitch is neither 0 nor 1");
        killSwitch_ = *parsed;
    } else if (!problem.empty()) {
        return refuseConnect(problem);
    } else {
        killSwitch_ = false;
    }

    if (const auto value = readWord("server_ip", problem)) {
        const auto address = canonicalIpv4(*value);
        if (!address)
            return refuseConnect("server_ip is not an IPv4 address");
        serverIp_ = *address;
    } else if (!problem.empty()) {
        return refuseConnect(problem);
    } else {
        serverIp_.clear();
    }

    // problem is still empty here, since both reads above return when they set it, so whatever it
    // holds afterwards is about the protocol file.
    const std::optional<std::string> protocol = readWord("protocol", problem);
    if (!protocol)
        return refuseConnect(problem.empty() ? "protocol is missing" : problem);
    if (*protocol != "solvane" && *protocol != "nembra")
        return refuseConnect("unknown protocol");
    if (!options_.engines.engines.contains(*protocol))
        return refuseConnect("no engine configured for the protocol");

    // Passed to the engines in this order.
    struct Input {
        const char* name;
        std::size_t limit;
        std::string (*refusal)(std::string_view);
    };
    // solvane.json is required for both protocols; nembra.conf comes second for nembra alone. The
    // positions match passedFdPath(0) and passedFdPath(1).
    std::vector<Input> inputs = {{"solvane.json", kSolvaneLimit, solvaneConfigRefusal}};
    if (*protocol == "nembra")
        inputs.push_back({"nembra.conf", kNembraLimit, nembraProfileRefusal});
    const EngineInputs engineInputs{passedFdPath(0), passedFdPath(1), serverIp_};
    // Must live until the spawn loop is done: the descriptors in passedFds belong to these objects
    // and close when this function returns.
    std::vector<Descriptor> copies;
    for (const Input& input : inputs) {
        const ControlDirectory::ReadResult file = control_.read(input.name, input.limit);
        if (!file.refusal.empty())
            return refuseConnect(std::string(input.name) + " " + file.refusal);
        if (!file.content)
            return refuseConnect(std::string(input.name) + " is missing");
        if (trimmed(*file.content).empty())
            return refuseConnect(std::string(input.name) + " is empty");
        // The check and the sealed copy use the same bytes in memory, so a change to the file
        // after the read does not reach the engines.
        if (const std::string refusal = input.refusal(*file.content); !refusal.empty())
            return refuseConnect(std::string(input.name) + " " + refusal);
        copies.push_back(sealedCopy(input.name, *file.content));
        if (copies.back().fd < 0)
            return refuseConnect(std::string("cannot copy ") + input.name);
    }

    // Comes before the first engine starts, so there is no moment in which a tunnel is being set
    // up without the block the client asked for.
    if (!enforceKillSwitch())
        return refuseConnect("the kill switch could not be installed");
    if (killSwitch_ && serverIp_.empty())
        logLine("kill switch without a server address: only loopback and the tunnel get out");

    SpawnOptions spawnOptions;
    spawnOptions.outputFd = STDERR_FILENO;
    spawnOptions.confinement = confinement_;
    for (const Descriptor& copy : copies)
        spawnOptions.passedFds.push_back(copy.fd);
    for (const auto& command : engineCommands(options_.engines, *protocol, engineInputs)) {
        const pid_t pid = spawn(command, spawnOptions);
        if (pid < 0)
            return refuseConnect("an engine could not be started");
        // Recorded at once: if a later engine cannot be started, refuseConnect finds and stops the
        // earlier ones.
        engines_.push_back(pid);
    }
    logLine("engines started for " + *protocol);
    upDeadline_ = Clock::now() + std::chrono::seconds(options_.upTimeoutSeconds);
}

// The engines go first and the block is lifted after them. wanted_ must be false by then, or
// enforceKillSwitch would keep the table.
void Daemon::handleStop() {
    wanted_ = false;
    stopEngines();
    tunnel_.clear();
    enforceKillSwitch();
    setStatus(State::Idle);
}

// Blocks the loop while it waits, so requests are picked up only afterwards. Without engines it
// returns at once and does not wait for an interface.
void Daemon::stopEngines() {
    if (engines_.empty())
        return;
    for (const pid_t pid : engines_)
        stopChild(pid, kEngineGraceMs);
    engines_.clear();
    // A new engine must not be mistaken for up by the old interface that is still going away.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Gives up after 2 seconds, looking every 20 ms, so an interface that never goes away cannot
    // hang the daemon.
    while (!findTunnelInterface().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// One exit is enough to end the whole set: the remaining engines are stopped too, and the state
// falls to Failed or Down depending on whether the tunnel had been up.
void Daemon::checkEngines() {
    bool exited = false;
    for (auto it = engines_.begin(); it != engines_.end();) {
        int status = 0;
        // Pending SIGCHLDs merge into one, so each engine is asked for itself instead of counting
        // signals. WNOHANG returns 0 for one still running.
        if (waitpid(*it, &status, WNOHANG) == *it) {
            exited = true;
            logLine(WIFEXITED(status) ? "an engine exited with status " + std::to_string(WEXITSTATUS(status))
                                      : "an engine was killed by signal " + std::to_string(WTERMSIG(status)));
            it = engines_.erase(it);
        } else {
            ++it;
        }
    }
    if (!exited)
        return;
    stopEngines();
    // The kill switch stays as it is: the tunnel is still wanted, so traffic stays blocked.
    if (state_ == State::Starting)
        setStatus(State::Failed);
    else if (state_ == State::Up)
        setStatus(State::Down);
}

// The only way into Up. It runs on each pass of the loop, since a new interface wakes neither
// descriptor that run polls.
void Daemon::checkStarting() {
    if (state_ != State::Starting || engines_.empty())
        return;
    const std::string interface = findTunnelInterface();
    if (!interface.empty() && isPlainInterfaceName(interface)) {
        // Set before the call because the rules are built from it. If they cannot be applied, the
        // name is cleared again and the engines stop, so Up is never reported with a table that
        // lacks the tunnel.
        tunnel_ = interface;
        if (!enforceKillSwitch()) {
            stopEngines();
            tunnel_.clear();
            logLine("the kill switch could not be extended to the tunnel");
            return setStatus(State::Failed);
        }
        logLine("tunnel interface " + interface + " is up");
        return setStatus(State::Up);
    }
    // Reached only when this pass found no usable interface, so one that appears right at the
    // deadline still counts as up.
    if (Clock::now() >= upDeadline_) {
        logLine("the tunnel did not come up in time");
        stopEngines();
        setStatus(State::Failed);
    }
}

// Lets the switch change without a new connect. Unlike handleConnect, a missing, refused or
// unparsable file leaves killSwitch_ as it is: deleting the file while the tunnel is up does not
// lift the block.
void Daemon::refreshKillSwitchSetting() {
    std::string problem;
    const std::optional<std::string> value = readWord("killswitch", problem);
    std::optional<bool> parsed;
    if (value) {
        parsed = parseSwitch(*value);
        if (!parsed)
            problem = "killswitch is neither 0 nor 1";
    }
    // Logged once per distinct problem, not on every rescan.
    if (problem != lastKillSwitchProblem_ && !problem.empty())
        logLine("ignoring the kill switch setting: " + problem);
    // A good read stores an empty problem, so the same fault is logged again if it comes back
    // later.
    lastKillSwitchProblem_ = problem;
    if (parsed && *parsed != killSwitch_) {
        killSwitch_ = *parsed;
        enforceKillSwitch();
    }
}

// Both requests are looked up before either is handled; one that arrives meanwhile waits for the
// next scan.
void Daemon::scan() {
    struct Pending {
        const char* name;
        ControlDirectory::Entry entry;
    };
    std::vector<Pending> pending;
    for (const char* name : {"connect", "stop"})
        if (auto entry = control_.entry(name))
            pending.push_back({name, *entry});
    // Both present: the older request first, so the latest wish wins.
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        const timespec& x = a.entry.modified;
        const timespec& y = b.entry.modified;
        // Nanoseconds decide within the same second: a connect at 10 s 200 ns runs before a stop
        // at 10 s 900 ns, and the result is Idle.
        return x.tv_sec != y.tv_sec ? x.tv_sec < y.tv_sec : x.tv_nsec < y.tv_nsec;
    });
    for (const Pending& request : pending) {
        // Removed before it is handled, since handling can take seconds: a new request written in
        // that time is then a fresh entry and is not deleted with the old one.
        control_.consume(request.name);
        if (!request.entry.refusal.empty()) {
            logLine(std::string("request ") + request.name + " refused: it " + request.entry.refusal);
            setStatus(State::Failed);
            continue;
        }
        if (std::string_view(request.name) == "connect")
            handleConnect();
        else
            handleStop();
    }
    refreshKillSwitchSetting();
}

int Daemon::run() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);

    int watchFd = -1;
    if (options_.useInotify) {
        watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Watched through the open descriptor, so the watch is on the very directory checked at start.
        const std::string path = "/proc/self/fd/" + std::to_string(control_.fd());
        if (watchFd >= 0 && inotify_add_watch(watchFd, path.c_str(),
                                              IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0) {
            ::close(watchFd);
            watchFd = -1;
        }
        if (watchFd < 0)
            logErrno("inotify is not available, polling instead");
    }

    // A starting engine's interface is taken up the moment it gets its address or comes up, not at the
    // next tick: while the kill switch is on, nothing passes the new interface before that.
    const int interfaceChanges = openNetworkChanges(RTMGRP_LINK | RTMGRP_IPV4_IFADDR);

    reconcileAtStart();
    scan();
    checkStarting();

    bool shuttingDown = false;
    while (!shuttingDown) {
        const bool busy = state_ == State::Starting || !engines_.empty();
        const int timeoutMs = busy ? 100 : (watchFd >= 0 ? 1000 : 250);
        pollfd fds[3] = {{signalFd, POLLIN, 0}, {watchFd, POLLIN, 0}, {interfaceChanges, POLLIN, 0}};
        if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR) {
            logErrno("poll");
            break;
        }
        if (fds[2].revents & POLLIN)
            drainNetworkChanges(interfaceChanges);
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signalFd, &info, sizeof info) == sizeof info)
                if (info.ssi_signo != SIGCHLD)
                    shuttingDown = true;
        }
        if (fds[1].revents & POLLIN) {
            char buffer[4096];
            while (::read(watchFd, buffer, sizeof buffer) > 0) {
            }
        }
        checkEngines();
        if (!shuttingDown)
            scan();
        checkStarting();
        enforceLogBound();
    }

    logLine("stopping");
    stopEngines();
    tunnel_.clear();
    // A wanted tunnel keeps its kill switch across a restart of the daemon; the next start reconciles.
    enforceKillSwitch();
    setStatus(wanted_ ? State::Down : State::Idle);
    return 0;
}

} // namespace

// Returns 1 when the directory, the engine user or the lock is not to be had, before anything is
// started.
int runDaemon(const DaemonOptions& options) {
    boundLog(kLogLimit);
    std::error_code error;
    umask(022);
    fs::create_directories(options.stateDir, error);
    const fs::path controlPath = options.stateDir / "control";
    // Created root-only; the installer hands it to the client's user.
    if (mkdir(controlPath.c_str(), 0700) != 0 && errno != EEXIST) {
        logErrno("cannot create " + controlPath.string());
        return 1;
    }
    // Both are tried before giving up, so one start logs both problems.
    std::optional<ControlDirectory> control = ControlDirectory::open(controlPath);
    const std::optional<Confinement> confinement = engineConfinement();
    if (!control || !confinement)
        return 1;

    const fs::path lockPath = options.stateDir / "helperd.lock";
    // The descriptor stays open on purpose: the lock lasts as long as the process, and
    // close-on-exec keeps it from the engines. It is opened without truncating, so a second daemon
    // that fails to get the lock does not erase the pid of the first.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        logLine("another kestrow-helperd runs for " + options.stateDir.string());
        return 1;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lock, 0) != 0 || ::write(lock, pid.data(), pid.size()) != ssize_t(pid.size()))
        logErrno("cannot record the pid");

    logLine("started for " + options.stateDir.string() + " with " +
            (options.engines.simulated ? "the simulated engine" : "the configured engines"));
    Daemon daemon(options, std::move(*control), *confinement);
    return daemon.run();
}

} // namespace kestrow::helper
