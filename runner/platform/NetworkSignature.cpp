// Network signature and path-update filter.
#include "platform/NetworkSignature.h"

#include "platform/TunnelInterfacePrefix.h"

namespace kestrow::runner {

QString networkSignature(const QStringList& interfaceNames, bool satisfied, const QString& tunnelPrefix) {
    QStringList kept;
    kept.reserve(interfaceNames.size());
    // Every string starts with the empty string, so without the isEmpty() test an empty prefix
    // would drop all names.
    for (const QString& name : interfaceNames)
        if (tunnelPrefix.isEmpty() || !name.startsWith(tunnelPrefix))
            kept << name;
    // Sorting keeps the same interfaces reported in another order from looking like a change of
    // network.
    kept.sort(Qt::CaseSensitive);
    return kept.join(u',') + (satisfied ? QStringLiteral("|up") : QStringLiteral("|down"));
}

QString networkSignature(const QStringList& interfaceNames, bool satisfied) {
    static const QString prefix =
        QString::fromLatin1(kTunnelInterfacePrefix.data(), qsizetype(kTunnelInterfacePrefix.size()));
    return networkSignature(interfaceNames, satisfied, prefix);
}

bool PathUpdateFilter::update(const QString& signature, bool satisfied) {
    if (signature == last_)
        return false;
    // Recorded before the verdict, so an update answered with false still counts as the previous
    // one: "eth0|up" gives false, then "|down" false, then "eth0|up" true.
    const QString previous = std::exchange(last_, signature);
    return !previous.isEmpty() && satisfied;
}

} // namespace kestrow::runner
