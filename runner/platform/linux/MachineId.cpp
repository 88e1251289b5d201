/*
 * Reads an identifier file and gives its 32 hexadecimal digits back as an upper-case UUID, or
 * nothing for other content.
 */
#include "MachineId.h"

#include <QFile>
#include <QRegularExpression>

namespace kestrow::runner {

std::optional<QString> machineUuid(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming drops the newline that would otherwise follow the digits.
    const QString hex = QString::fromLatin1(file.read(64)).trimmed().toUpper();
    static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{32}$"));
    if (!shape.match(hex).hasMatch())
        return std::nullopt;
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

} // namespace kestrow::runner
