// The machine's identifier: /etc/machine-id written as an upper-case 8-4-4-4-12 UUID.
#pragma once

#include <QString>
#include <optional>

namespace kestrow::runner {

// Nothing when the file cannot be read or does not hold 32 hexadecimal digits.
std::optional<QString> machineUuid(const QString& path = QStringLiteral("/etc/machine-id"));

} // namespace kestrow::runner
