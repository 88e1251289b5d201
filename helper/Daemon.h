// kestrow-helperd's main loop: takes requests from the control directory, runs the engine set, keeps the
// kill switch in line with what the user wants and reports one status word at a time.
#pragma once

#include "Engines.h"

#include <filesystem>

namespace kestrow::helper {

struct DaemonOptions {
    // Holds control/ (the client's) and the lock file.
    std::filesystem::path stateDir;
    EngineTable engines;
    // Without inotify the directory is rescanned on a short timer.
    bool useInotify = true;
    int upTimeoutSeconds = 25;
};

// Returns the process exit code.
int runDaemon(const DaemonOptions& options);

} // namespace kestrow::helper
