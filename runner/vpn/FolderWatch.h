// Waiting for something in a folder to change — a file written, replaced, created or removed — without
// looking again and again: the wait ends as soon as the kernel reports a change (inotify). Where the folder
// cannot be watched, the wait looks again every 200 ms.
#pragma once

#include <QDeadlineTimer>
#include <QString>

namespace kestrow::runner {

class FolderWatch {
public:
    explicit FolderWatch(const QString& path);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Until something changed in the folder since the last call (or since the watch began), or the
    // deadline; may end early without a change.
    void waitForChange(const QDeadlineTimer& deadline) const;

private:
    int fd_ = -1;
};

} // namespace kestrow::runner
