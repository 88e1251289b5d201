// One-line log messages of the helper programs. They go to standard error, which the systemd unit hands
// to the journal and the detached start sends to a root-only file; callers pass no file contents, so no
// secret of a configuration can reach a log.
#pragma once

#include <string_view>

namespace kestrow::helper {

void setLogName(std::string_view name);
void logLine(std::string_view message);
// The message followed by ": " and the text of the current errno.
void logErrno(std::string_view message);

} // namespace kestrow::helper
