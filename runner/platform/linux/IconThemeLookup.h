// Finds the file of a named icon by the freedesktop icon theme rules: in the user's theme
// and the themes it inherits, then in hicolor, then among the unthemed icons lying directly in the base
// folders. A lookup reads each theme's index.theme and lists each icon folder at most once, and opens no icon
// file: make one for a batch of icons and drop it afterwards, so that the next batch sees installed changes.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace kestrow::runner {

class IconThemeLookup {
public:
    // `theme` is the user's icon theme; hicolor follows it anyway, so an empty name leaves hicolor alone.
    // `baseFolders` are searched in their order.
    IconThemeLookup(QString theme, QStringList baseFolders);

    // The file of an Icon= value, for icons of `size` pixels: an absolute path is that file, anything else
    // an icon name (an image extension on it is tolerated). Nothing when no file is found.
    std::optional<QString> find(const QString& icon, int size);

private:
    // A folder of a theme, as its index.theme describes it.
    struct Directory {
        enum class Type { Fixed, Scalable, Threshold };
        QString path;
        Type type;
        int size;
        int scale;
        int minSize;
        int maxSize;
        int threshold;

        bool matches(int iconSize) const;
        int distance(int iconSize) const;
    };
    struct Theme {
        QStringList parents;
        QList<Directory> directories;
    };

    // Nothing when no base folder holds the theme's index.theme.
    const Theme* theme(const QString& name);
    std::optional<Theme> readTheme(const QString& name) const;
    std::optional<QString> findInTheme(const QString& name, int size, const QString& themeName,
                                       QSet<QString>& visited);
    std::optional<QString> lookupIcon(const QString& name, int size, const QString& themeName,
                                      const Theme& theme);
    // `name` with the first image extension found in `folder` (relative to the base folders).
    std::optional<QString> iconIn(const QString& folder, const QString& name);
    bool listed(const QString& folder, const QString& file);

    QString theme_;
    QStringList baseFolders_;
    // A map, not a hash: the search holds on to a theme while it reads the themes it inherits.
    std::map<QString, std::optional<Theme>> themes_;
    QHash<QString, QSet<QString>> listings_;
};

} // namespace kestrow::runner
