// The folder through which the host talks to the privileged helper: configuration and request files
// the host writes, the status word the helper writes.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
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

    // Waits until the status is exactly `equals`, polling every 0.2 s; waiting for "up" ends at once on
    // "failed" or "down".
    bool pollStatus(const QString& equals, std::chrono::milliseconds timeout) const;
    // Waits until the status is any of `values`, polling every 0.15 s.
    bool pollStatusAny(const QStringList& values, std::chrono::milliseconds timeout) const;

private:
    QString path_;
};

} // namespace kestrow::runner
