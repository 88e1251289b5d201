// fork/exec with an error pipe, so a failed exec is reported to the parent instead of looking like an
// engine that started and died.
#include "Process.h"

#include "Log.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrow::helper {

namespace {

// Turns an argument vector into a running child and later collects it. spawn() for long-lived
// children and run() for short commands both go through start(), which forks, lets execChild()
// arrange signals, confinement and descriptors, and then waits on a close-on-exec report pipe. End
// of file on that pipe means the exec worked; an integer on it is the child's errno. run() reaps
// its own child, while a pid returned by spawn() stays unreaped until something such as
// stopChild() waits for it.
char* const kEnvironment[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                              const_cast<char*>("LC_ALL=C"), nullptr};

// The result points into the strings of `argv`, so that vector must outlive it. start() builds it
// before fork() because allocating memory is not async-signal-safe in the child.
std::vector<char*> cArguments(const std::vector<std::string>& argv) {
    std::vector<char*> result;
    for (const std::string& argument : argv)
        result.push_back(const_cast<char*>(argument.c_str()));
    result.push_back(nullptr);
    return result;
}

// _exit() skips the exit handlers and stdio buffers that the child copied from the parent; exit()
// would run and flush them a second time.
[[noreturn]] void reportAndExit(int reportFd, int error) {
    [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
    _exit(127);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const std::vector<char*>& argv, int inFd, int outFd, int errFd, int reportFd,
                            pid_t parent, const SpawnOptions& options) {
    // A blocked or ignored signal stays so across exec. Without this reset, a child of a daemon
    // that blocks SIGTERM would sit out the whole grace period in stopChild() and end by SIGKILL.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        ::signal(signal, SIG_DFL);
    if (options.ownProcessGroup)
        setpgid(0, 0);
    if (options.confinement)
        if (const int error = confineChild(*options.confinement))
            reportAndExit(reportFd, error);
    // Set after the switch of user, which clears the parent-death signal.
    if (options.dieWithParent) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no signal will ever come. A changed
        // parent pid reveals that case, and nobody is left to read a report.
        if (getppid() != parent)
            _exit(127);
    }
    // Every descriptor that must survive first moves above the numbers the child's ones take, so that no
    // dup2 below overwrites another that is still needed.
    const std::size_t passed = options.passedFds.size();
    // With two passed descriptors firstFree is 5: the child's own take 0 to 4 and every copy lands
    // at 5 or above. For passedFds {4, 3}, copying 4 straight onto 3 would destroy the second one
    // before its turn.
    const int firstFree = 3 + int(passed);
    int moved[kMaxPassedFds];
    for (std::size_t i = 0; i < passed; ++i)
        moved[i] = fcntl(options.passedFds[i], F_DUPFD_CLOEXEC, firstFree);
    inFd = fcntl(inFd, F_DUPFD_CLOEXEC, firstFree);
    outFd = fcntl(outFd, F_DUPFD_CLOEXEC, firstFree);
    errFd = fcntl(errFd, F_DUPFD_CLOEXEC, firstFree);
    const int report = fcntl(reportFd, F_DUPFD_CLOEXEC, firstFree);
    // Reported through the old descriptor, which is still open because nothing has been
    // overwritten yet.
    if (report < 0)
        reportAndExit(reportFd, errno);
    reportFd = report;
    // A failed duplication above left -1 in its variable, so it surfaces here as a dup2 error.
    // dup2 also clears close-on-exec, which is what lets these descriptors survive the exec.
    if (dup2(inFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0)
        reportAndExit(reportFd, errno);
    for (std::size_t i = 0; i < passed; ++i)
        if (dup2(moved[i], 3 + int(i)) < 0)
            reportAndExit(reportFd, errno);
    // The report pipe is close-on-exec; everything else beyond the child's own goes now.
    for (int fd = firstFree; fd < 1024; ++fd)
        if (fd != reportFd)
            ::close(fd);
    execve(argv[0], argv.data(), kEnvironment);
    reportAndExit(reportFd, errno);
}

pid_t start(const std::vector<std::string>& argv, int inFd, int outFd, int errFd,
            const SpawnOptions& options) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
        logLine("refusing to start a program without an absolute path");
        return -1;
    }
    // execChild() keeps its copies in an array of kMaxPassedFds entries, so this check guards its
    // bounds.
    if (options.passedFds.size() > kMaxPassedFds) {
        logLine("refusing to hand a program more than " + std::to_string(kMaxPassedFds) + " descriptors");
        return -1;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        logErrno("pipe");
        return -1;
    }
    const std::vector<char*> arguments = cArguments(argv);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        logErrno("fork");
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0)
        execChild(arguments, inFd, outFd, errFd, report[1], parent, options);
    ::close(report[1]);
    // The parent's write end had to be closed first, or this read would never see end of file. It
    // blocks until the child has either executed the program or reported an error.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The child is already exiting, so it is reaped here and the caller gets no pid to clean up.
    // Its error goes into errno because logErrno() takes the text from there.
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        errno = error;
        logErrno("cannot start " + argv[0]);
        return -1;
    }
    return pid;
}

int openDevNull(int flags) {
    return ::open("/dev/null", flags | O_CLOEXEC);
}

} // namespace

pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    const int devNullIn = openDevNull(O_RDONLY);
    // Only a descriptor opened here is closed below; one supplied in outputFd stays the caller's
    // to close.
    const int devNullOut = options.outputFd < 0 ? openDevNull(O_WRONLY) : -1;
    const int out = options.outputFd < 0 ? devNullOut : options.outputFd;
    pid_t pid = -1;
    if (devNullIn >= 0 && out >= 0)
        pid = start(argv, devNullIn, out, out, options);
    else
        logErrno("/dev/null");
    if (devNullIn >= 0)
        ::close(devNullIn);
    if (devNullOut >= 0)
        ::close(devNullOut);
    return pid;
}

RunResult run(const std::vector<std::string>& argv, std::string_view input) {
    RunResult result;
    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return result;
    }
    const int devNull = openDevNull(O_WRONLY);
    SpawnOptions options;
    // The child stays in the caller's process group, but dieWithParent keeps its default, so it
    // still gets SIGTERM if the caller dies.
    options.ownProcessGroup = false;
    const pid_t pid = devNull < 0 ? -1 : start(argv, in[0], devNull, err[1], options);
    ::close(in[0]);
    ::close(err[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (pid < 0) {
        ::close(in[1]);
        ::close(err[0]);
        return result;
    }
    // Feed stdin and drain stderr together, so neither side can block the other on a full pipe.
    size_t offset = 0;
    bool inOpen = true;
    if (input.empty()) {
        ::close(in[1]);
        inOpen = false;
    }
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    for (;;) {
        // poll() skips negative descriptors, so once the input is finished only standard error is
        // watched.
        pollfd fds[2] = {{err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The write end is non-blocking, so input larger than the free pipe space is taken in
            // pieces and `offset` remembers how far it got.
            const ssize_t n = ::write(in[1], input.data() + offset, input.size() - offset);
            if (n > 0)
                offset += size_t(n);
            // Any other error, such as a child that closed its input early, counts as the end of
            // the input; draining standard error goes on.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                offset = input.size();
            if (offset >= input.size()) {
                ::close(in[1]);
                inOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n > 0) {
                // The size is tested before appending, so the text can reach 65535 + 4096 bytes.
                // Output past that is still read but dropped, because a child facing a full pipe
                // would hang.
                if (result.errorOutput.size() < 65536)
                    result.errorOutput.append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    if (inOpen)
        ::close(in[1]);
    ::close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status, so exitCode keeps its initial -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

void stopChild(pid_t pid, int graceMs) {
    // Zero or negative values have special meanings for kill(): 0 addresses the caller's own group
    // and -1 every process it may signal.
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        // ECHILD means the child was already reaped elsewhere. With graceMs 0 this check still
        // runs once before SIGKILL follows.
        const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno == ECHILD))
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace kestrow::helper
