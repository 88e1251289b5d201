// One device registered to the account, as the backend lists it.
#pragma once

#include <QString>

namespace kestrow {

struct Device {
    QString id;
    QString name;
    // As the backend sent it: "linux", "macos", "windows", "android", "ios", …
    QString platform;
    // The device this list was fetched from.
    bool isCurrent = false;

    bool operator==(const Device&) const = default;
};

} // namespace kestrow
