// How the daemon is run as a service: its command line, chosen from what the engines folder holds, and the
// systemd unit that runs that command. The installer writes that unit itself only when the package did
// not bring one that runs the very same command, so one unit is ever in use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrow::helper {

// Root's engine configuration in the engines folder; without it only the simulated engine can run.
inline constexpr const char* kEngineConfigName = "engines.conf";

struct NoEngineConfigured {
    std::string message;
};

// The daemon from `enginesDir` with the engine configuration there, or the simulated engine when the
// folder holds none and `simulatedEngineBuilt`; without either nothing may run.
std::variant<std::vector<std::string>, NoEngineConfigured>
daemonCommand(const std::filesystem::path& enginesDir, const std::filesystem::path& stateDir,
              bool engineConfigPresent, bool simulatedEngineBuilt);

// The unit the installer writes for `command`; its first line marks it as the installer's own.
std::string daemonUnit(const std::vector<std::string>& command);
bool isInstallersUnit(std::string_view unitText);
// True when the unit's ExecStart runs exactly `command`.
bool unitRuns(std::string_view unitText, const std::vector<std::string>& command);

} // namespace kestrow::helper
