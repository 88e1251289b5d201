// The engine set per protocol: which programs the daemon starts for "solvane" and "nembra". It comes from
// root's configuration (or the built-in simulated engine), never from the control directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrow::helper {

// Words a configured argument may be exactly, replaced by paths to the sealed copies of the files the
// engine is handed as open descriptors, and by the validated server address.
inline constexpr const char* kSolvanePlaceholder = "{solvane.json}";
inline constexpr const char* kNembraPlaceholder = "{nembra.conf}";
inline constexpr const char* kServerIpPlaceholder = "{server_ip}";

struct EngineTable {
    // protocol → the command lines of its engines, started together.
    std::map<std::string, std::vector<std::vector<std::string>>> engines;
    bool simulated = false;
};

// The built-in table: every protocol runs the simulated engine, which carries the tunnel to `serverPort`
// of the server when there is one and answers locally otherwise.
EngineTable simulatedEngines(std::optional<std::uint16_t> serverPort = std::nullopt);
// Reads a configuration file of lines "<protocol> <absolute program> [arguments…]" ('#' starts a
// comment). The file must be a root-owned regular file nobody else can write. nullopt (logged) on error.
std::optional<EngineTable> loadEngineConfig(const std::filesystem::path& path);

struct EngineInputs {
    std::string solvaneConfig;
    std::string nembraConfig;
    // Canonical address, or empty.
    std::string serverIp;
};

// Command lines for one start of a protocol's engine set with the placeholders replaced.
std::vector<std::vector<std::string>> engineCommands(const EngineTable& table, const std::string& protocol,
                                                     const EngineInputs& inputs);

} // namespace kestrow::helper
