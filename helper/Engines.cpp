// Parsing of the engine configuration; it is root's file, but it is still checked like one that could be
// tampered with, because its programs run as root.
#include "Engines.h"

#include "Log.h"

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow::helper {

namespace {

// The simulated engine is this very program in another mode; /proc/self/exe names it even when the
// installed file has since been replaced.
const std::vector<std::string> kSimulatedEngine = {"/proc/self/exe", "--simulated-engine", "--server-ip",
                                                   kServerIpPlaceholder};

} // namespace

// Both protocols get the same single command. The port option goes after the server address pair,
// so dropping that pair in engineCommands leaves it intact.
EngineTable simulatedEngines(std::optional<std::uint16_t> serverPort) {
    std::vector<std::string> command = kSimulatedEngine;
    if (serverPort)
        command.insert(command.end(), {"--server-port", std::to_string(*serverPort)});
    EngineTable table;
    table.engines["solvane"] = {command};
    table.engines["nembra"] = {command};
    table.simulated = true;
    return table;
}

std::optional<EngineTable> loadEngineConfig(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link as the last path component. The checks below use this
    // descriptor, not the path, so they apply to the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        logErrno("cannot open the engine configuration " + path.string());
        return std::nullopt;
    }
    struct stat info {};
    // The size limit also bounds the buffer allocated from st_size below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) || info.st_size > 65536) {
        logLine("the engine configuration must be a small root-owned file only root can write");
        ::close(fd);
        return std::nullopt;
    }
    std::string text(std::size_t(info.st_size), '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    // A short read counts as a failure, so a truncated configuration is never parsed.
    if (n != ssize_t(text.size())) {
        logLine("cannot read the engine configuration");
        return std::nullopt;
    }
    EngineTable table;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A '#' cuts the line wherever it stands, so no argument can contain one.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> command;
        std::string protocol, word;
        // Blank and comment-only lines are skipped but still counted, which keeps the logged line
        // numbers right.
        if (!(words >> protocol))
            continue;
        // Words are split at whitespace and quotes mean nothing, so an argument cannot contain a
        // space.
        while (words >> word)
            command.push_back(word);
        // The empty test must come before command[0] is looked at. One bad line refuses the whole
        // file rather than starting part of an engine set.
        if ((protocol != "solvane" && protocol != "nembra") || command.empty() || command[0].front() != '/') {
            logLine("engine configuration line " + std::to_string(number) +
                    ": expected solvane|nembra and an absolute program path");
            return std::nullopt;
        }
        // Further lines for the same protocol add engines to its set, in file order.
        table.engines[protocol].push_back(std::move(command));
    }
    if (table.engines.empty()) {
        logLine("the engine configuration names no engine");
        return std::nullopt;
    }
    return table;
}

std::vector<std::vector<std::string>> engineCommands(const EngineTable& table, const std::string& protocol,
                                                     const EngineInputs& inputs) {
    std::vector<std::vector<std::string>> result;
    const auto found = table.engines.find(protocol);
    // A protocol the table does not name gives an empty list, not an error; a configuration may
    // name just one of the two.
    if (found == table.engines.end())
        return result;
    for (const std::vector<std::string>& configured : found->second) {
        std::vector<std::string> command;
        // Only a whole argument is replaced: "--config={nembra.conf}" would pass through
        // unchanged. With an empty serverIp, "/proc/self/exe --simulated-engine --server-ip
        // {server_ip}" becomes "/proc/self/exe --simulated-engine". The size test keeps the
        // program itself from being removed.
        for (std::size_t i = 0; i < configured.size(); ++i) {
            const std::string& argument = configured[i];
            if (argument == kSolvanePlaceholder) {
                command.push_back(inputs.solvaneConfig);
            } else if (argument == kNembraPlaceholder) {
                command.push_back(inputs.nembraConfig);
            } else if (argument == kServerIpPlaceholder) {
                // Without an address, the option that precedes it goes too.
                if (!inputs.serverIp.empty())
                    command.push_back(inputs.serverIp);
                else if (!command.empty() && command.back().rfind("--", 0) == 0 && command.size() > 1)
                    command.pop_back();
            } else {
                command.push_back(argument);
            }
        }
        result.push_back(std::move(command));
    }
    return result;
}

} // namespace kestrow::helper
