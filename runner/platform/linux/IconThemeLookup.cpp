/*
 * Resolves an icon name by walking themes depth first: find() tries the user's theme with its
 * ancestors, then hicolor, then the bare base folders. For each theme, findInTheme() gets the
 * parsed index from theme(), lets lookupIcon() choose among its folders by size, and only then
 * turns to the parents. Files are found by name in cached folder listings, through iconIn() and
 * listed(). Both caches also remember failures and are not refreshed during the object's life. The
 * lookups change these caches without locking, so one object must not be used from several threads
 * at once.
 */
#include "IconThemeLookup.h"

#include "KeyFile.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <cstdlib>

namespace kestrow::runner {

namespace {

// In the order the freedesktop icon theme rules prefer them.
const QStringList kExtensions = {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};
const QString kHicolor = QStringLiteral("hicolor");
const QString kThemeGroup = QStringLiteral("Icon Theme");

// A missing key reads as an empty string, which fails to parse, so absent and malformed numbers
// both end in the fallback.
int number(const KeyFile& index, const QString& group, const QString& key, int fallback) {
    bool ok = false;
    const int value = index.value(group, key).toInt(&ok);
    return ok ? value : fallback;
}

// index.theme separates list items with commas.
QStringList items(const KeyFile& index, const QString& group, const QString& key) {
    QStringList items;
    for (const QString& item : index.value(group, key).split(u',')) {
        // Skipping blanks makes "a, b," give just "a" and "b", and an absent key an empty list.
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}

// Icon names come without an extension, but some entries give one anyway.
QString withoutImageExtension(const QString& name) {
    for (const QString& extension : kExtensions) {
        // Only a known image extension is cut, with its dot: "app.PNG" becomes "app", while
        // "org.example.App" keeps its dots.
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive))
            return name.chopped(extension.size() + 1);
    }
    return name;
}

} // namespace

// Icons are wanted at scale 1: folders for other scales serve high-density screens.
bool IconThemeLookup::Directory::matches(int iconSize) const {
    if (scale != 1)
        return false;
    switch (type) {
    case Type::Fixed:
        return size == iconSize;
    case Type::Scalable:
        return minSize <= iconSize && iconSize <= maxSize;
    case Type::Threshold:
        // Size 32 with threshold 2 accepts 30 to 34.
        return size - threshold <= iconSize && iconSize <= size + threshold;
    }
    return false;
}

// Unlike matches(), this takes folders of every scale and measures in real pixels: a Fixed folder
// of size 24 at scale 2 counts as 48, so it is 16 away from a wanted 32. Such a folder can
// therefore still supply the icon when none matches.
int IconThemeLookup::Directory::distance(int iconSize) const {
    switch (type) {
    case Type::Fixed:
        return std::abs(size * scale - iconSize);
    case Type::Scalable:
        if (iconSize < minSize * scale)
            return minSize * scale - iconSize;
        if (iconSize > maxSize * scale)
            return iconSize - maxSize * scale;
        return 0;
    case Type::Threshold:
        if (iconSize < (size - threshold) * scale)
            return minSize * scale - iconSize;
        if (iconSize > (size + threshold) * scale)
            return iconSize - maxSize * scale;
        return 0;
    }
    return 0;
}

IconThemeLookup::IconThemeLookup(QString theme, QStringList baseFolders)
    : theme_(std::move(theme))
    , baseFolders_(std::move(baseFolders)) {}

std::optional<QString> IconThemeLookup::find(const QString& icon, int size) {
    // An absolute path that is no file ends the search; its file name is not tried in the themes.
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? std::optional(icon) : std::nullopt;
    const QString name = withoutImageExtension(icon);
    // Shared by both searches below, so a hicolor already reached through inheritance is not
    // searched a second time.
    QSet<QString> visited;
    if (auto file = findInTheme(name, size, theme_, visited))
        return file;
    if (auto file = findInTheme(name, size, kHicolor, visited))
        return file;
    // The empty folder stands for the base folders themselves.
    return iconIn(QString(), name);
}

const IconThemeLookup::Theme* IconThemeLookup::theme(const QString& name) {
    // A theme without an index is stored as nullopt, so it is not looked for again. Map entries do
    // not move when others are added and none is erased, so the returned pointer outlasts the
    // recursive search.
    auto found = themes_.find(name);
    if (found == themes_.end())
        found = themes_.emplace(name, readTheme(name)).first;
    return found->second ? &*found->second : nullptr;
}

// The first index.theme in the order of the base folders describes the theme; its folders may lie in
// every base folder.
std::optional<IconThemeLookup::Theme> IconThemeLookup::readTheme(const QString& name) const {
    for (const QString& base : baseFolders_) {
        const auto index = KeyFile::read(base + u'/' + name + QStringLiteral("/index.theme"));
        if (!index)
            continue;
        Theme theme{items(*index, kThemeGroup, QStringLiteral("Inherits")), {}};
        for (const QString& path : items(*index, kThemeGroup, QStringLiteral("Directories"))) {
            // A folder named in Directories but lacking its own group, or a positive Size in it,
            // gets no usable size here and is left out.
            const int size = number(*index, path, QStringLiteral("Size"), 0);
            if (size <= 0)
                continue;
            // An absent or unknown Type counts as Threshold.
            const QString type = index->value(path, QStringLiteral("Type"));
            theme.directories << Directory{
                .path = path,
                .type = type == QLatin1String("Fixed")      ? Directory::Type::Fixed
                        : type == QLatin1String("Scalable") ? Directory::Type::Scalable
                                                            : Directory::Type::Threshold,
                .size = size,
                .scale = number(*index, path, QStringLiteral("Scale"), 1),
                .minSize = number(*index, path, QStringLiteral("MinSize"), size),
                .maxSize = number(*index, path, QStringLiteral("MaxSize"), size),
                .threshold = number(*index, path, QStringLiteral("Threshold"), 2),
            };
        }
        return theme;
    }
    return std::nullopt;
}

std::optional<QString> IconThemeLookup::findInTheme(const QString& name, int size, const QString& themeName,
                                                    QSet<QString>& visited) {
    // Themes may inherit each other in a circle, and hicolor comes last anyway.
    if (visited.contains(themeName))
        return std::nullopt;
    // Marked before its parents are visited, so a theme that inherits itself, directly or through
    // others, stops the recursion.
    visited.insert(themeName);
    const Theme* theme = this->theme(themeName);
    if (!theme)
        return std::nullopt;
    // The theme's own icon wins at whatever size it exists, even if a parent has one in the exact
    // size.
    if (auto file = lookupIcon(name, size, themeName, *theme))
        return file;
    for (const QString& parent : theme->parents) {
        if (auto file = findInTheme(name, size, parent, visited))
            return file;
    }
    return std::nullopt;
}

// A folder made for the size wins; otherwise the folder closest in size, the first of equally close ones.
std::optional<QString> IconThemeLookup::lookupIcon(const QString& name, int size, const QString& themeName,
                                                   const Theme& theme) {
    for (const Directory& directory : theme.directories) {
        if (!directory.matches(size))
            continue;
        if (auto file = iconIn(themeName + u'/' + directory.path, name))
            return file;
    }
    std::optional<QString> closest;
    int closestDistance = INT_MAX;
    // No matching folder had the icon, so all are ranked by distance. For a wanted 32, Fixed
    // folders of 24 and 48 are 8 and 16 away, so the 24 one is taken if it has the icon.
    for (const Directory& directory : theme.directories) {
        const int distance = directory.distance(size);
        // Tested before iconIn(), so a folder that could not win is not listed from disk; the
        // equal sign lets the earlier folder win a tie.
        if (distance >= closestDistance)
            continue;
        if (auto file = iconIn(themeName + u'/' + directory.path, name)) {
            closest = file;
            closestDistance = distance;
        }
    }
    return closest;
}

std::optional<QString> IconThemeLookup::iconIn(const QString& folder, const QString& name) {
    // The base folder outranks the extension: an svg in the first base is taken before a png in
    // the second.
    for (const QString& base : baseFolders_) {
        const QString path = folder.isEmpty() ? base : base + u'/' + folder;
        for (const QString& extension : kExtensions) {
            const QString file = name + u'.' + extension;
            if (listed(path, file))
                return path + u'/' + file;
        }
    }
    return std::nullopt;
}

bool IconThemeLookup::listed(const QString& folder, const QString& file) {
    auto found = listings_.constFind(folder);
    if (found == listings_.cend()) {
        // A folder that does not exist lists as empty, and that is cached too, so later names cost
        // no further disk access.
        const QStringList names = QDir(folder).entryList(QDir::Files);
        found = listings_.insert(folder, QSet<QString>(names.begin(), names.end()));
    }
    return found->contains(file);
}

} // namespace kestrow::runner
