// Line-at-a-time logging to standard error, so concurrent writers (daemon and engines) never interleave
// within a line.
#include "Log.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace kestrow::helper {

namespace {
std::string logName = "kestrow-helperd";
}

void setLogName(std::string_view name) {
    logName = name;
}

void logLine(std::string_view message) {
    std::string line = logName + ": ";
    // Control characters could forge extra lines or terminal sequences in a reader's view.
    for (char c : message)
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    line += '\n';
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void logErrno(std::string_view message) {
    const int error = errno;
    logLine(std::string(message) + ": " + std::strerror(error));
}

} // namespace kestrow::helper
