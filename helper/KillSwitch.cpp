// The table is replaced as a whole ("add; delete; define" in one nft transaction), so there is never a
// moment without the rules while they change, and a leftover table from a crash is simply overwritten.
#include "KillSwitch.h"

#include "Log.h"
#include "Process.h"
#include "Values.h"

#include <unistd.h>

namespace kestrow::helper {

namespace {

std::string nftProgram() {
    for (const char* candidate : {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    return "/usr/sbin/nft";
}

} // namespace

std::string killSwitchScript(const std::optional<KillSwitchRules>& rules) {
    const std::string table = std::string("inet ") + kKillSwitchTable;
    std::string script = "add table " + table + "\ndelete table " + table + "\n";
    if (!rules)
        return script;
    const bool tunnel = isPlainInterfaceName(rules->tunnelInterface);
    const std::optional<std::string> server = canonicalIpv4(rules->serverIp);
    script += "table " + table + " {\n";
    script += "\tchain output {\n";
    script += "\t\ttype filter hook output priority filter; policy drop;\n";
    script += "\t\toifname \"lo\" accept\n";
    if (tunnel)
        script += "\t\toifname \"" + rules->tunnelInterface + "\" accept\n";
    if (server)
        script += "\t\tip daddr " + *server + " accept\n";
    script += "\t}\n";
    // Traffic this machine routes for others (container and VM bridges, a shared connection) meets the
    // same policy; what comes back out of the tunnel or from the server may reach them.
    script += "\tchain forward {\n";
    script += "\t\ttype filter hook forward priority filter; policy drop;\n";
    if (tunnel) {
        script += "\t\toifname \"" + rules->tunnelInterface + "\" accept\n";
        script += "\t\tiifname \"" + rules->tunnelInterface + "\" accept\n";
    }
    if (server) {
        script += "\t\tip daddr " + *server + " accept\n";
        script += "\t\tip saddr " + *server + " accept\n";
    }
    script += "\t}\n}\n";
    return script;
}

bool applyKillSwitch(const std::optional<KillSwitchRules>& rules) {
    const RunResult result = run({nftProgram(), "-f", "-"}, killSwitchScript(rules));
    if (result.exitCode != 0) {
        logLine(std::string(rules ? "cannot install" : "cannot remove") +
                " the kill switch: nft: " + std::string(trimmed(result.errorOutput)));
        return false;
    }
    return true;
}

bool killSwitchPresent() {
    return run({nftProgram(), "list", "table", "inet", kKillSwitchTable}).exitCode == 0;
}

} // namespace kestrow::helper
