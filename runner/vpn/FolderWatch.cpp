/*
 * Holds one inotify descriptor that collects folder events from construction on, so a change
 * between two waits ends the next one at once. If either set-up step fails, fd_ is -1 and waiting
 * becomes a short sleep.
 */
#include "vpn/FolderWatch.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kestrow::runner {

namespace {

constexpr qint64 kLookAgainMs = 200;

} // namespace

FolderWatch::FolderWatch(const QString& path)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0)
        return;
    const QByteArray native = QFile::encodeName(path);
    if (inotify_add_watch(fd_, native.constData(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderWatch::waitForChange(const QDeadlineTimer& deadline) const {
    const qint64 remaining = std::max<qint64>(deadline.remainingTime(), 0);
    if (fd_ < 0) {
        QThread::msleep(std::min(remaining, kLookAgainMs));
        return;
    }
    pollfd watched{fd_, POLLIN, 0};
    // The cap of 60 s keeps the value within poll's int; a caller with a later deadline simply
    // waits again.
    if (::poll(&watched, 1, int(std::min<qint64>(remaining, 60'000))) <= 0)
        return;
    // What changed does not matter, only that something did: the events are read and dropped.
    alignas(inotify_event) char events[4096];
    // The descriptor is non-blocking, so read fails once the queue is empty and ends the loop.
    while (::read(fd_, events, sizeof events) > 0) {
    }
}

} // namespace kestrow::runner
