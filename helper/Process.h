// Starting child processes without a shell: a fixed argument vector, a clean environment, no inherited
// descriptors beyond the three standard ones.
#pragma once

#include "Confinement.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kestrow::helper {

struct SpawnOptions {
    // The child leads a process group of its own, so stopping it reaches whatever it started.
    bool ownProcessGroup = true;
    // The kernel sends SIGTERM to the child when the daemon dies, so an engine never outlives a crash.
    bool dieWithParent = true;
    // Descriptors for the child's standard output and error; -1 means /dev/null.
    int outputFd = -1;
    // Descriptors the child gets as 3, 4, … in this order (at most kMaxPassedFds).
    std::vector<int> passedFds;
    // When set, the child runs confined (see Confinement.h).
    std::optional<Confinement> confinement;
};

inline constexpr std::size_t kMaxPassedFds = 8;

// The pid of the running child, or -1 (logged) when it could not be started, including a failed exec.
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

struct RunResult {
    // Exit status, or -1 when the program could not be run or did not exit normally.
    int exitCode = -1;
    std::string errorOutput;
};

// Runs a program to its end with `input` on its standard input.
RunResult run(const std::vector<std::string>& argv, std::string_view input = {});

// Stops a child started by spawn(): SIGTERM to its group, then SIGKILL after `graceMs`; reaps it.
void stopChild(pid_t pid, int graceMs);

} // namespace kestrow::helper
