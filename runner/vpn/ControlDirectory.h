// The folder through which the host talks to the privileged helper: configuration and request files
// the host writes, the status word the helper writes.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace kestrow::runner {

class ControlDirectory {
public:
    explicit ControlDirectory(QString path);

    const QString& path() const { return path_; }

    // Replaces the file atomically (temporary file, then rename) so the helper never reads half of it.
    // Answers the system's description of the error, or nothing on success.
    std::optional<QString> write(const QString& name, const QString& text) const;
    // An empty request file ("connect", "stop"), replacing any earlier one; whether it worked is not
    // reported, as the status answers for it.
    void request(const QString& name) const;
    // The helper's status, trimmed; nothing when it cannot be read.
    std::optional<QString> status() const;

    // Waits until the status is exactly `equals`, or for "starting" anything after it ("up"); waiting for
    // "up" ends at once on "failed" or "down". The wait ends as soon as the helper writes the status.
    bool waitForStatus(const QString& equals, std::chrono::milliseconds timeout) const;
    // Waits until the status is any of `values`.
    bool waitForAnyStatus(const QStringList& values, std::chrono::milliseconds timeout) const;

private:
    // Reads the status, then again whenever something in the folder changes, until `decide` answers or
    // the time is up (false then).
    bool waitUntil(const std::function<std::optional<bool>(const std::optional<QString>&)>& decide,
                   std::chrono::milliseconds timeout) const;

    QString path_;
};

} // namespace kestrow::runner
