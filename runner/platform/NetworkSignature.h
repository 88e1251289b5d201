// The network signature that tells a network of a new shape from a repeated report of the same one, and
// the decision which path updates are worth a reconnect check. Pure, so the rules can be tested without
// a network.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrow::runner {

// The names that do not start with tunnelPrefix (an empty prefix leaves none out), in ascending order,
// joined with ",", then "|up" when satisfied and "|down" otherwise: {"wlan0", "eth0"} gives
// "eth0,wlan0|up". The tunnel's own interface is left out because the reconnect itself makes it come and
// go, which must not count as a change of network.
QString networkSignature(const QStringList& interfaceNames, bool satisfied, const QString& tunnelPrefix);
// With this platform's tunnel prefix.
QString networkSignature(const QStringList& interfaceNames, bool satisfied);

// Remembers the last signature and answers, for each path update, whether to schedule a reconnect check.
// Not thread-safe: it belongs to the one thread the path updates arrive on.
class PathUpdateFilter {
public:
    // Records signature and answers true only when it differs from the one before, there was one before
    // (the first update after start describes the network the tunnel was made on), and the path is
    // satisfied (without a network a reconnect can only fail; the return of the network is a change of
    // its own, because the recorded signature then ends in "|down").
    bool update(const QString& signature, bool satisfied);
    // Empty until the first update.
    const QString& lastSignature() const { return last_; }

private:
    QString last_;
};

} // namespace kestrow::runner
