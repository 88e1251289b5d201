// One-line log messages of the helper programs. They go to standard error, which the systemd unit hands
// to the journal and the detached start sends to a root-only file; callers pass no file contents, so no
// secret of a configuration can reach a log.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrow::helper {

void setLogName(std::string_view name);
void logLine(std::string_view message);
// The message followed by ": " and the text of the current errno.
void logErrno(std::string_view message);

// From now on, standard error, when it is a regular file, never stays above `limitBytes`: once it grows
// past that, only its last whole lines (a quarter of the limit) are kept. The journal bounds itself.
void boundLog(std::size_t limitBytes);
// Applies the bound at once. Every log line does; the daemon also calls it between lines, because the
// engines write to the same file.
void enforceLogBound();

} // namespace kestrow::helper
