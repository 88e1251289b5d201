// kestrow-install-helper: run as root (through pkexec by the client) to install and start kestrow-helperd.
//   kestrow-install-helper [--no-systemd] <engines dir> <uid> <contract version>
// It gives the control directory to <uid> alone, starts the daemon from <engines dir> (a systemd unit
// where systemd runs, a detached process otherwise or with --no-systemd) and writes the version file.
// $KESTROW_STATE_DIR replaces /var/lib/kestrow-vpn; pkexec clears the environment, so only a caller who
// is already root can use it.
#include "Log.h"
#include "Process.h"
#include "Values.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrow::helper;
namespace fs = std::filesystem;

namespace {

// Validates its arguments and the ownership of the program folder before changing anything on
// disk, then prepares the state directory, starts the daemon unless one is running, and waits for
// it. The daemon's lock file is the sign of life in both start modes: daemonRunning() tests it
// before the start and again while waiting. The version file is written last, once a daemon has
// been seen holding the lock. Any failure ends the process through fail(), so later steps can rely
// on earlier ones.
constexpr int kVersion = 1;
constexpr const char* kUnitPath = "/etc/systemd/system/kestrow-helperd.service";

// Never returns, so callers continue without an else branch. Descriptors still open at that point
// are released by the exit.
[[noreturn]] void fail(const std::string& message) {
    logLine(message);
    std::exit(1);
}

// Only characters that need no quoting in a unit file or a log line.
bool isPlainAbsolutePath(const std::string& path) {
    // The path ends up unquoted in ExecStart, where a space would split it into two arguments and
    // a percent sign would start a systemd specifier.
    if (path.empty() || path[0] != '/' || path.size() > 1024)
        return false;
    for (char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
              c == '.' || c == '_' || c == '-' || c == '+'))
            return false;
    // requireTrustedFolder() climbs by cutting the path's text, and with ".." in it the folders it
    // checks would not be the ones really used.
    for (const auto& part : fs::path(path))
        if (part == "." || part == "..")
            return false;
    return true;
}

// The daemon runs as root from this folder, so neither it nor any folder above it may be changeable by
// anyone but root.
void requireRootOwned(const fs::path& path, bool directory) {
    struct stat info {};
    // lstat() does not follow a symbolic link, so a link fails the type test below even if its
    // target would pass.
    if (lstat(path.c_str(), &info) != 0)
        fail(path.string() + " does not exist");
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        fail(path.string() + (directory ? " is not a directory" : " is not a regular file"));
    // Write permission for group or others is refused even with the sticky bit, so a folder below
    // a world-writable /tmp does not qualify.
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)))
        fail(path.string() + " must belong to root and be writable by root only");
}

void requireTrustedFolder(const fs::path& folder) {
    // For /opt/kestrow/engines this checks that folder, then /opt/kestrow, /opt and /. The parent
    // of / is / itself, so the loop needs the explicit stop.
    for (fs::path current = folder;; current = current.parent_path()) {
        requireRootOwned(current, true);
        if (current == current.root_path())
            break;
    }
}

// True when a daemon holds the state directory's lock.
bool daemonRunning(const fs::path& stateDir) {
    // No O_CREAT: a missing lock file simply means that no daemon is running.
    const int fd = ::open((stateDir / "helperd.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared request is turned away only by an exclusive lock, so two installers probing
    // together do not take each other for a daemon. Closing the descriptor drops the probe's own
    // lock.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void writeFileAtomically(const fs::path& path, const std::string& content, mode_t mode) {
    // The temporary file sits beside the target because rename() is atomic only within one file
    // system. Readers see the old content or the complete new one.
    const fs::path temporary = path.string() + ".new";
    ::unlink(temporary.c_str());
    // A leftover from an interrupted run was unlinked above, otherwise O_EXCL would fail on it. A
    // short write counts as failure, and fsync() puts the data on disk before the rename exposes
    // it.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size()) || fsync(fd) != 0)
        fail("cannot write " + path.string());
    // The mode given to open() is reduced by the umask; this sets it exactly.
    fchmod(fd, mode);
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        fail("cannot write " + path.string());
}

void prepareStateDir(const fs::path& stateDir, uid_t uid) {
    std::error_code error;
    fs::create_directories(stateDir, error);
    // The error code above is ignored because this check covers it: a directory that could not be
    // created fails here.
    requireRootOwned(stateDir, true);
    chmod(stateDir.c_str(), 0755);
    const fs::path control = stateDir / "control";
    // An existing directory is accepted, so the installer can be run again; owner and mode are set
    // anew below.
    if (mkdir(control.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create " + control.string());
    // Owner and mode are changed through this descriptor, so they apply to the very directory that
    // was opened. O_NOFOLLOW makes the open fail on a symbolic link.
    const int fd = ::open(control.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(control.string() + " is not a directory");
    const passwd* user = getpwuid(uid);
    // A user id without a passwd entry still works: group -1 tells fchown() to leave the group as
    // it is.
    const gid_t group = user ? user->pw_gid : gid_t(-1);
    if (fchown(fd, uid, group) != 0 || fchmod(fd, 0700) != 0)
        fail("cannot hand " + control.string() + " to the user");
    ::close(fd);
}

void startWithSystemd(const std::vector<std::string>& command) {
    std::string execStart;
    // Words are joined with single spaces and no quoting, which holds only because both folders
    // passed isPlainAbsolutePath().
    for (const std::string& word : command)
        execStart += (execStart.empty() ? "" : " ") + word;
    writeFileAtomically(kUnitPath,
                        "[Unit]\nDescription=Kestrow VPN privileged helper\n\n"
                        "[Service]\nExecStart=" +
                            execStart +
                            "\nRestart=on-failure\n\n"
                            "[Install]\nWantedBy=multi-user.target\n",
                        0644);
    // The order matters: systemd must reread the unit file before acting on it. `enable` covers
    // later boots, and `restart` also starts a unit that is stopped.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"/usr/bin/systemctl", "daemon-reload"},
          std::vector<std::string>{"/usr/bin/systemctl", "enable", "kestrow-helperd.service"},
          std::vector<std::string>{"/usr/bin/systemctl", "restart", "kestrow-helperd.service"}}) {
        const RunResult result = run(step);
        if (result.exitCode != 0)
            fail("systemctl " + step[1] + " failed: " + std::string(trimmed(result.errorOutput)));
    }
}

pid_t startDetached(const std::vector<std::string>& command, const fs::path& stateDir) {
    // Append mode lets the daemon and its engines share the file without overwriting each other,
    // and keeps the lines of earlier runs.
    const int logFd = ::open((stateDir / "helperd.log").c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (logFd < 0)
        fail("cannot open " + (stateDir / "helperd.log").string());
    // spawn() with its default options would not do here: its child gets SIGTERM as soon as the
    // installer exits.
    const pid_t pid = fork();
    if (pid < 0)
        fail("cannot start the helper");
    if (pid == 0) {
        // A session of its own: the daemon outlives the installer and any terminal it ran from.
        setsid();
        const int devNull = ::open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        // Also closes the spare /dev/null and log descriptors, which have been copied to 0, 1 and
        // 2 by now.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // Otherwise the daemon would keep the installer's working directory, and its file system,
        // in use.
        [[maybe_unused]] int ignored = chdir("/");
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        char* const environment[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                     const_cast<char*>("LC_ALL=C"), nullptr};
        execve(argv[0], argv.data(), environment);
        // No report pipe exists here. The wait loop in main() notices a failed exec because the
        // child has exited.
        _exit(127);
    }
    ::close(logFd);
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    setLogName("kestrow-install-helper");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool useSystemd = true;
    // The flag is recognised only as the first argument; elsewhere it spoils the count or fails a
    // later check.
    if (!arguments.empty() && arguments[0] == "--no-systemd") {
        useSystemd = false;
        arguments.erase(arguments.begin());
    }
    if (arguments.size() != 3)
        fail("usage: kestrow-install-helper [--no-systemd] <engines dir> <uid> <contract version>");
    if (geteuid() != 0)
        fail("must run as root");

    const std::string& enginesDir = arguments[0];
    if (!isPlainAbsolutePath(enginesDir))
        fail("the engines folder must be a plain absolute path");
    const std::string& uidText = arguments[1];
    // Ten digits at most keep std::stoull within range: even 9999999999 fits and is then refused
    // by the range check.
    if (uidText.empty() || uidText.size() > 10 ||
        uidText.find_first_not_of("0123456789") != std::string::npos)
        fail("the user id must be a decimal number");
    const unsigned long long uidValue = std::stoull(uidText);
    // 4294967295 is uid_t(-1), which fchown() takes as "leave the owner unchanged", so the control
    // directory would not change hands.
    if (uidValue >= 4294967295ULL)
        fail("the user id is out of range");
    const uid_t uid = uid_t(uidValue);
    // The control-directory contract this installer and its daemon speak.
    if (arguments[2] != std::to_string(kVersion))
        fail("unsupported contract version");

    const char* stateFromEnvironment = std::getenv("KESTROW_STATE_DIR");
    const std::string stateDir =
        stateFromEnvironment && *stateFromEnvironment ? stateFromEnvironment : "/var/lib/kestrow-vpn";
    if (!isPlainAbsolutePath(stateDir))
        fail("the state directory must be a plain absolute path");

    requireTrustedFolder(enginesDir);
    const fs::path daemon = fs::path(enginesDir) / "kestrow-helperd";
    requireRootOwned(daemon, false);
    std::vector<std::string> command = {daemon.string(), "--state-dir", stateDir};
    const fs::path engineConfig = fs::path(enginesDir) / "engines.conf";
    // The mere presence of engines.conf selects the configured engines; without it the daemon is
    // started with the simulated one.
    if (struct stat info{}; lstat(engineConfig.c_str(), &info) == 0) {
        command.insert(command.end(), {"--engine-config", engineConfig.string()});
    } else {
        command.insert(command.end(), {"--engine", "simulate"});
    }

    prepareStateDir(stateDir, uid);
    // A daemon already holding the lock keeps running with the command line it was started with;
    // only the state directory and the version file are refreshed.
    if (!daemonRunning(stateDir)) {
        // This directory exists only where systemd is the running init, not where it is merely
        // installed.
        const bool systemd = useSystemd && access("/run/systemd/system", F_OK) == 0;
        // A child of 0 marks the systemd case, where the daemon is not this process's child and
        // waitpid() could not watch it.
        const pid_t child = systemd ? 0 : startDetached(command, stateDir);
        if (systemd)
            startWithSystemd(command);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!daemonRunning(stateDir)) {
            // Catches a daemon that died at once, so the user is sent to its log instead of
            // waiting out the ten seconds.
            if (child > 0 && waitpid(child, nullptr, WNOHANG) == child)
                fail("the helper exited at start; see " + stateDir + "/helperd.log");
            if (std::chrono::steady_clock::now() >= deadline)
                fail("the helper did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    writeFileAtomically(fs::path(stateDir) / "version", std::to_string(kVersion) + "\n", 0644);
    return 0;
}
