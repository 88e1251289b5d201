// kestrow-helperd: the privileged helper daemon, and (with --simulated-engine) the simulated engine it
// starts as a child of its own. A release build has no simulated engine: it runs configured engines only.
//   kestrow-helperd [--state-dir DIR] [--engine simulate [--server-port PORT] | --engine-config FILE]
//                   [--poll] [--up-timeout S]
#include "Daemon.h"
#include "Engines.h"
#include "Log.h"
#include "SimulatedEngine.h"
#include "Values.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kestrow::helper;

namespace {

// Turns the command line into options for one of two runs. A leading --simulated-engine goes
// straight to runSimulatedEngine(), ahead of the daemon's checks; otherwise the arguments are
// collected as daemon options, checked together after the loop and passed to runDaemon(). Before
// either run starts, status 2 means a refused command line, 1 an engine configuration that did not
// load or a caller who is not root.
constexpr bool kSimulatedEngineBuilt = KESTROW_SIMULATED_ENGINE;

int usage() {
    std::fputs("usage: kestrow-helperd [--state-dir DIR]\n"
               "                       [--engine simulate [--server-port PORT] | --engine-config FILE]\n"
               "                       [--poll] [--up-timeout SECONDS]\n"
               "The state directory (default /var/lib/kestrow-vpn, or $KESTROW_STATE_DIR) holds control/\n"
               "and version. With --server-port the simulated engine carries the tunnel in UDP to that\n"
               "port of the server; without it, it answers the tunnel's packets itself.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // In a build without the simulated engine the flag falls through to the daemon's options and
    // ends in usage().
    if (kSimulatedEngineBuilt && !arguments.empty() && arguments[0] == "--simulated-engine") {
        SimulatedEngineOptions engine;
        for (std::size_t i = 1; i + 1 < arguments.size(); i += 2) {
            if (arguments[i] == "--server-ip") {
                // An address that does not parse counts as none: the engine then answers locally,
                // or exits with 1 if a port was given.
                engine.serverIp = canonicalIpv4(arguments[i + 1]).value_or("");
            } else if (arguments[i] == "--server-port") {
                engine.serverPort = parsePort(arguments[i + 1]);
                if (!engine.serverPort)
                    return usage();
            }
        }
        return runSimulatedEngine(engine);
    }

    DaemonOptions options;
    const char* stateFromEnvironment = std::getenv("KESTROW_STATE_DIR");
    // An empty variable counts as unset. Assigned before the loop, so --state-dir overrides it.
    options.stateDir =
        stateFromEnvironment && *stateFromEnvironment ? stateFromEnvironment : "/var/lib/kestrow-vpn";
    bool engineChosen = false;
    std::optional<std::uint16_t> simulatedServerPort;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Guards each step to a value below; an option left without one falls to the last branch
        // and gets the usage text.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--state-dir" && hasValue) {
            options.stateDir = arguments[++i];
        } else if (argument == "--engine" && hasValue && arguments[i + 1] == "simulate") {
            ++i;
            if (!kSimulatedEngineBuilt) {
                logLine("this build has no simulated engine: pass --engine-config FILE");
                return 2;
            }
            options.engines = simulatedEngines();
            engineChosen = true;
        } else if (argument == "--engine-config" && hasValue) {
            const auto table = loadEngineConfig(arguments[++i]);
            if (!table)
                return 1;
            // Replaces the whole table, so the last engine option on the command line wins.
            options.engines = *table;
            engineChosen = true;
        } else if (argument == "--server-port" && hasValue) {
            simulatedServerPort = parsePort(arguments[++i]);
            if (!simulatedServerPort)
                return usage();
        } else if (argument == "--poll") {
            options.useInotify = false;
        } else if (argument == "--up-timeout" && hasValue) {
            // atoi yields 0 for text without leading digits, which the lower bound refuses; "30s"
            // passes as 30.
            const int seconds = std::atoi(arguments[++i].c_str());
            if (seconds <= 0 || seconds > 600)
                return usage();
            options.upTimeoutSeconds = seconds;
        } else {
            return usage();
        }
    }
    if (!engineChosen) {
        logLine("no engine configured: pass --engine simulate or --engine-config FILE");
        return usage();
    }
    // Applied after the loop, so --server-port may stand before or after --engine; with a table
    // that is not simulated it is refused.
    if (simulatedServerPort) {
        if (!options.engines.simulated)
            return usage();
        options.engines = simulatedEngines(simulatedServerPort);
    }
    // Covers the environment's value as well as the option's.
    if (!options.stateDir.is_absolute()) {
        logLine("the state directory must be an absolute path");
        return 2;
    }
    if (geteuid() != 0) {
        logLine("must run as root");
        return 1;
    }
    return runDaemon(options);
}
