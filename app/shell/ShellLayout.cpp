/*
 * Answers layout and navigation questions from a location, a window width and a television flag,
 * keeping no state between calls. Most answers first reduce the location to its path and compare
 * that with fixed lists. showsSidebar joins the width rule to the path rule, and margin, pageWidth
 * and pageWindowWidth build on it, so they agree on when the sidebar takes room.
 */
#include "shell/ShellLayout.h"

#include "core/router/AppRouter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

namespace kestrow {

namespace {

const QString kHome = QStringLiteral("/home");

const QStringList& framedPaths() {
    static const QStringList paths{kHome, QStringLiteral("/locations"), QStringLiteral("/support"),
                                   QStringLiteral("/settings")};
    return paths;
}

// The added slash keeps the match to whole segments: "/settings/a" is below "/settings",
// "/settingsa" is not.
bool isAtOrBelow(const QString& path, const QString& base) {
    return path == base || path.startsWith(base + u'/');
}

} // namespace

QVariantList ShellLayout::entries() {
    const auto entry = [](const char* key, const char* icon, const QString& path) {
        return QVariantMap{{QStringLiteral("key"), QLatin1String(key)},
                           {QStringLiteral("icon"), QLatin1String(icon)},
                           {QStringLiteral("path"), path}};
    };
    static const QVariantList list{entry("home", "home", kHome),
                                   entry("servers", "globe", QStringLiteral("/locations")),
                                   entry("support", "chat", QStringLiteral("/support")),
                                   entry("settings", "settings", QStringLiteral("/settings"))};
    return list;
}

// Cuts at whichever of ? and # comes first, so "/support?c=42" gives "/support"; a location with
// neither comes back whole.
QString ShellLayout::pathOf(const QString& location) {
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    const qsizetype end = location.indexOf(queryOrFragment);
    return end < 0 ? location : location.left(end);
}

bool ShellLayout::isHome(const QString& location) {
    return pathOf(location) == kHome;
}

bool ShellLayout::isWide(qreal windowWidth, bool tv) const {
    return tv || windowWidth >= kWideFrom;
}

bool ShellLayout::framesLocation(const QString& location) const {
    const QString path = pathOf(location);
    return std::any_of(framedPaths().begin(), framedPaths().end(),
                       [&](const QString& base) { return isAtOrBelow(path, base); });
}

bool ShellLayout::showsSidebar(const QString& location, qreal windowWidth, bool tv) const {
    return isWide(windowWidth, tv) && framesLocation(location);
}

qreal ShellLayout::margin(const QString& location, qreal windowWidth, bool tv) const {
    return tv && showsSidebar(location, windowWidth, tv) ? kTvMargin : 0;
}

// A television window of 1280 leaves 1280 - 56 - 236 - 1 = 987: home takes it all, other pages
// 860. A desktop window of 900 leaves 663 for either. The floor of 0 matters on a television,
// which counts as wide at any width.
qreal ShellLayout::pageWidth(const QString& location, qreal windowWidth, bool tv) const {
    if (!showsSidebar(location, windowWidth, tv))
        return windowWidth;
    const qreal room = std::max<qreal>(0, windowWidth - 2 * margin(location, windowWidth, tv) -
                                              kSidebarWidth - kDividerWidth);
    return isHome(location) ? room : std::min<qreal>(room, kPageMaxWidth);
}

// Starts from the window's width, not the room beside the sidebar: at 900 on a desktop this gives
// 860 while pageWidth gives 663.
qreal ShellLayout::pageWindowWidth(const QString& location, qreal windowWidth, bool tv) const {
    if (!showsSidebar(location, windowWidth, tv) || isHome(location))
        return windowWidth;
    return std::min<qreal>(windowWidth, kPageMaxWidth);
}

bool ShellLayout::opensSettings(const QString& location) const {
    static const QStringList gates{QStringLiteral("/consent"), QStringLiteral("/set-password"),
                                   QStringLiteral("/settings")};
    const QString path = pathOf(location);
    // These are exact matches, so a path below "/settings" still opens settings; an empty path
    // does not.
    return !path.isEmpty() && !AppRouter::publicPaths().contains(path) && !gates.contains(path);
}

bool ShellLayout::isSelected(const QString& entryPath, const QString& location) const {
    const QString path = pathOf(location);
    // A path below "/home" is framed with the sidebar yet selects no entry.
    if (entryPath == kHome)
        return path == kHome;
    return isAtOrBelow(path, entryPath);
}

bool ShellLayout::selectionGoes(const QString& entryPath, const QString& location) const {
    // Compares the whole location, query included: at "/support?c=42" the support entry is
    // selected, yet choosing it still goes to "/support".
    return location != entryPath;
}

} // namespace kestrow
