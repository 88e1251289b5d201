/*
 * Chooses the daemon's command line, writes it into a systemd unit and recognises it in an
 * existing one. The words from daemonCommand go to daemonUnit or unitRuns, which join them the
 * same way, so both work with one spelling of the command. No file is touched here: the caller
 * passes in what exists and the text of the unit.
 */
#include "HelperService.h"

#include "Values.h"

#include <sstream>

namespace kestrow::helper {

namespace {

// daemonUnit writes this as the first line and isInstallersUnit compares that whole line, so
// changing it would disown units already written.
constexpr std::string_view kInstallersMark = "# Written by kestrow-install-helper";
constexpr std::string_view kExecStart = "ExecStart=";

// The installer accepts only paths that need no quoting, so words joined by spaces are the command line.
std::string joined(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& word : command)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

} // namespace

std::variant<std::vector<std::string>, NoEngineConfigured>
daemonCommand(const std::filesystem::path& enginesDir, const std::filesystem::path& stateDir,
              bool engineConfigPresent, bool simulatedEngineBuilt) {
    std::vector<std::string> command = {(enginesDir / "kestrow-helperd").string(), "--state-dir",
                                        stateDir.string()};
    // An engine configuration wins even when the simulated engine is built in.
    if (engineConfigPresent) {
        command.insert(command.end(), {"--engine-config", (enginesDir / kEngineConfigName).string()});
    } else if (simulatedEngineBuilt) {
        command.insert(command.end(), {"--engine", "simulate"});
    } else {
        return NoEngineConfigured{
            "no VPN engine is configured: " + (enginesDir / kEngineConfigName).string() + " does not exist"};
    }
    return command;
}

std::string daemonUnit(const std::vector<std::string>& command) {
    return std::string(kInstallersMark) +
           "\n[Unit]\nDescription=Kestrow VPN privileged helper\n\n"
           "[Service]\n" +
           std::string(kExecStart) + joined(command) +
           "\nRestart=on-failure\n\n"
           "[Install]\nWantedBy=multi-user.target\n";
}

bool isInstallersUnit(std::string_view unitText) {
    // Without a newline, find gives npos and the whole text is compared.
    return unitText.substr(0, unitText.find('\n')) == kInstallersMark;
}

bool unitRuns(std::string_view unitText, const std::vector<std::string>& command) {
    std::istringstream lines{std::string(unitText)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view word = trimmed(line);
        // The first ExecStart= line decides. The '=' in the prefix keeps ExecStartPre= from
        // matching, and the same words in another order do not count as equal.
        if (word.substr(0, kExecStart.size()) == kExecStart)
            return trimmed(word.substr(kExecStart.size())) == joined(command);
    }
    return false;
}

} // namespace kestrow::helper
