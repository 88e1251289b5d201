/*
 * Keeps an ordered list of unique names and matches it against the installed applications when
 * rows are asked for. The constructor adds through set(), so one duplicate check covers both ways
 * in.
 */
#include "features/settings/domain/AppExclusions.h"

#include <algorithm>

namespace kestrow {

AppExclusions::AppExclusions(const QStringList& names) {
    for (const QString& name : names)
        set(name, true);
}

void AppExclusions::set(const QString& packageName, bool excluded) {
    if (!excluded)
        names_.removeAll(packageName);
    else if (!names_.contains(packageName))
        names_.append(packageName);
}

QList<AppExclusions::Row> AppExclusions::rows(const QList<VpnInstalledApp>& installed,
                                              const QString& search) const {
    const QString needle = search.toLower();
    QList<Row> shown;
    for (const VpnInstalledApp& app : installed) {
        if (needle.isEmpty() || app.label.toLower().contains(needle) ||
            app.packageName.toLower().contains(needle))
            shown.append(Row{app, contains(app.packageName)});
    }
    // Stable, so applications with the same group and label keep the order they were given in.
    // With c and B excluded and A not, the rows are B, c, A.
    std::stable_sort(shown.begin(), shown.end(), [](const Row& a, const Row& b) {
        if (a.excluded != b.excluded)
            return a.excluded;
        return a.app.label.toLower() < b.app.label.toLower();
    });
    return shown;
}

} // namespace kestrow
