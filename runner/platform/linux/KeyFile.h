// The key files of the XDG conventions — desktop entries, icon themes' index.theme: "[Group]" headers,
// "Key=Value" lines and "#" comments. Localised keys ("Name[de]") are keys of their own.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace kestrow::runner {

class KeyFile {
public:
    // Nothing when the file cannot be read.
    static std::optional<KeyFile> read(const QString& path);

    // Trimmed; empty when the group or the key is missing. A key given twice keeps its last value.
    QString value(const QString& group, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> groups_;
};

} // namespace kestrow::runner
