// The applications the user keeps out of the tunnel, in the order they were added (the order they are
// stored and handed to the host in), and how the split-tunnelling list shows the installed ones against
// them.
//
// Names stay in the set when the application is no longer installed: the user chose them, and the host
// ignores names it cannot match.
#pragma once

#include "features/vpn/api/VpnPlatformInterface.h"

#include <QList>
#include <QStringList>

namespace kestrow {

class AppExclusions {
public:
    struct Row {
        VpnInstalledApp app;
        bool excluded = false;
    };

    AppExclusions() = default;
    // A name given twice counts once, where it first came.
    explicit AppExclusions(const QStringList& names);

    const QStringList& names() const { return names_; }
    bool contains(const QString& packageName) const { return names_.contains(packageName); }
    bool isEmpty() const { return names_.isEmpty(); }
    qsizetype size() const { return names_.size(); }

    // Added at the end when not there yet; removing an absent name does nothing.
    void set(const QString& packageName, bool excluded);
    void clear() { names_.clear(); }

    // Excluded applications first, each group by label ignoring case; with a search text, only those
    // whose label or package name contains it, ignoring case.
    QList<Row> rows(const QList<VpnInstalledApp>& installed, const QString& search) const;

private:
    QStringList names_;
};

} // namespace kestrow
