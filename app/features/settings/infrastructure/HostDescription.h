// This machine as the device list names it: the user-visible host name and the system it runs.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow {

// The files read; tests point them at fixtures.
struct HostFiles {
    // Where the pretty host name is kept (PRETTY_HOSTNAME).
    QString machineInfo = QStringLiteral("/etc/machine-info");
    // The distribution's description (PRETTY_NAME); the first that reads counts.
    QStringList osRelease = {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
};

struct HostDescription {
    // The pretty host name, else the host name, else "My Device".
    QString name;
    // "<distribution's pretty name>, Linux <kernel release as uname -r prints it>"; without a readable
    // distribution file only "Linux <release>", and none when the kernel cannot be asked.
    std::optional<QString> platformVersion;

    bool operator==(const HostDescription&) const = default;
};

HostDescription describeHost(const HostFiles& files = {});

// The value of key in a file of KEY=value lines as systemd writes them, quotes and backslash escapes
// removed; none when the file cannot be read, the key is absent or its value is empty.
std::optional<QString> assignmentIn(const QString& filePath, const QString& key);

} // namespace kestrow
