/*
 * Parses the whole file in one pass into a hash of groups, each a hash of keys, which value() then
 * reads without touching the file again.
 */
#include "KeyFile.h"

#include <QFile>
#include <QTextStream>

namespace kestrow::runner {

std::optional<KeyFile> KeyFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    KeyFile keyFile;
    QTextStream in(&file);
    // Lines before the first header belong to no group and are never asked for.
    QHash<QString, QString>* group = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // A malformed header clears the group, so the keys below it are dropped instead of
            // joining the previous group. The pointer is replaced whenever groups_ may grow, so a
            // rehash cannot leave a stale one in use.
            group = line.endsWith(u']') ? &keyFile.groups_[line.mid(1, line.size() - 2)] : nullptr;
            continue;
        }
        if (!group || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        // Only the first "=" splits: "Exec=env A=1 app" stores "env A=1 app".
        group->insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keyFile;
}

QString KeyFile::value(const QString& group, const QString& key) const {
    const auto found = groups_.constFind(group);
    return found == groups_.cend() ? QString() : found->value(key);
}

} // namespace kestrow::runner
