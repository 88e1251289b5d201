// Line-at-a-time logging to standard error, so concurrent writers (daemon and engines) never interleave
// within a line.
#include "Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow::helper {

namespace {

std::string logName = "kestrow-helperd";
std::size_t logLimit = 0;

void writeLine(std::string_view message) {
    std::string line = logName + ": ";
    // Control characters could forge extra lines or terminal sequences in a reader's view.
    for (char c : message)
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    line += '\n';
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// The last `keep` bytes of the file behind standard error, from its first whole line on. Standard error
// is open for writing only, so the file is opened again through it.
std::string lastLines(const struct stat& file, std::size_t keep) {
    const int fd = ::open("/proc/self/fd/2", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat opened {};
    std::string tail(keep, '\0');
    ssize_t n = -1;
    if (fstat(fd, &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino)
        n = pread(fd, tail.data(), keep, file.st_size - off_t(keep));
    ::close(fd);
    tail.resize(n > 0 ? std::size_t(n) : 0);
    const std::size_t newline = tail.find('\n');
    tail.erase(0, newline == std::string::npos ? tail.size() : newline + 1);
    return tail;
}

} // namespace

void setLogName(std::string_view name) {
    logName = name;
}

void logLine(std::string_view message) {
    writeLine(message);
    enforceLogBound();
}

void logErrno(std::string_view message) {
    const int error = errno;
    logLine(std::string(message) + ": " + std::strerror(error));
}

void boundLog(std::size_t limitBytes) {
    logLimit = limitBytes;
    enforceLogBound();
}

void enforceLogBound() {
    struct stat file {};
    if (logLimit == 0 || fstat(STDERR_FILENO, &file) != 0 || !S_ISREG(file.st_mode) ||
        file.st_size <= off_t(logLimit))
        return;
    const std::string kept = lastLines(file, logLimit / 4);
    // Every writer shares this open file: in append mode all of them continue at the new end.
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    if (flags < 0 || fcntl(STDERR_FILENO, F_SETFL, flags | O_APPEND) != 0 || ftruncate(STDERR_FILENO, 0) != 0)
        return;
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kept.data(), kept.size());
    writeLine("the log passed " + std::to_string(logLimit) + " bytes: older lines were dropped");
}

} // namespace kestrow::helper
