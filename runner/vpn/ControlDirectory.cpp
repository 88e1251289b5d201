/*
 * Exchanges small text files with the helper through one folder and turns its status word into
 * blocking waits. Both public waits give waitUntil a function that maps the current status to
 * true, false or "keep waiting"; waitUntil then alternates between reading the file and sleeping
 * on a FolderWatch. The status is not cached, so a copy of the object serves as well as the
 * original.
 */
#include "ControlDirectory.h"

#include "vpn/FolderWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>

namespace kestrow::runner {

ControlDirectory::ControlDirectory(QString path)
    : path_(std::move(path)) {}

std::optional<QString> ControlDirectory::write(const QString& name, const QString& text) const {
    QSaveFile file(path_ + u'/' + name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    // A short write counts as an error too. Returning before commit() keeps an earlier file of
    // that name, as QSaveFile drops its temporary file.
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void ControlDirectory::request(const QString& name) const {
    QFile file(path_ + u'/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

std::optional<QString> ControlDirectory::status() const {
    QFile file(path_ + QStringLiteral("/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool ControlDirectory::waitForStatus(const QString& equals, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&equals](const std::optional<QString>& current) -> std::optional<bool> {
            // An unreadable status decides nothing, so the wait goes on.
            if (!current)
                return std::nullopt;
            if (*current == equals)
                return true;
            // The helper may pass "starting" between two looks at the folder.
            if (equals == QLatin1String("starting") && *current == QLatin1String("up"))
                return true;
            // While waiting for "starting", these two words leave the wait running instead.
            if (equals == QLatin1String("up") &&
                (*current == QLatin1String("failed") || *current == QLatin1String("down")))
                return false;
            return std::nullopt;
        },
        timeout);
}

bool ControlDirectory::waitForAnyStatus(const QStringList& values, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&values](const std::optional<QString>& current) -> std::optional<bool> {
            if (current && values.contains(*current))
                return true;
            return std::nullopt;
        },
        timeout);
}

bool ControlDirectory::waitUntil(
    const std::function<std::optional<bool>(const std::optional<QString>&)>& decide,
    std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    // A zero timeout ends here, without a look at the status.
    if (deadline.hasExpired())
        return false;
    // Watching before the first look, so that a status written in between is not missed.
    const FolderWatch watch(path_);
    for (;;) {
        if (const std::optional<bool> decided = decide(status()))
            return *decided;
        // Tested after decide(), so the status gets one last look when the final wait has used up
        // the time.
        if (deadline.hasExpired())
            return false;
        watch.waitForChange(deadline);
    }
}

} // namespace kestrow::runner
