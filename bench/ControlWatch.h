// A benchmark's view of the host's control folder, shared by the connect and the recovery benchmarks.
#pragma once

#include "Moments.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrow::bench {

// When the host's "connect" requests and the helper's "up" land in the control folder, timed on a thread of
// its own so that neither event loop delays the moments.
class ControlWatch {
public:
    explicit ControlWatch(const QString& folder)
        : folder_(folder)
        , inotify_(inotify_init1(IN_CLOEXEC))
        , stop_(eventfd(0, EFD_CLOEXEC)) {
        if (inotify_ < 0 || stop_ < 0 ||
            inotify_add_watch(inotify_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0)
            throw std::runtime_error("cannot watch " + folder.toStdString());
        // Started in the body rather than the initializer list: mutex_ and both vectors are
        // declared after thread_, and run() needs them constructed.
        thread_ = std::thread([this] { run(); });
    }
    ~ControlWatch() {
        // An eventfd takes writes of eight bytes, hence the 64-bit value. It wakes the poll in
        // run(), which waits without a timeout; the descriptors are closed only after the join, as
        // the thread uses them until then.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(inotify_);
        ::close(stop_);
    }
    ControlWatch(const ControlWatch&) = delete;
    ControlWatch& operator=(const ControlWatch&) = delete;

    std::optional<Clock::time_point> requestAfter(Clock::time_point since) const {
        return firstAfter(requests_, since);
    }
    std::optional<Clock::time_point> upAfter(Clock::time_point since) const {
        return firstAfter(ups_, since);
    }

private:
    // Moments are appended in the order they are read, so the first match is the earliest. The
    // bound is inclusive: with moments at 10 and 50, both 20 and 50 as `since` give 50, and 51
    // gives nothing.
    std::optional<Clock::time_point> firstAfter(const std::vector<Clock::time_point>& moments,
                                                Clock::time_point since) const {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::find_if(moments.begin(), moments.end(), [&](Clock::time_point at) { return at >= since; });
        return found == moments.end() ? std::nullopt : std::optional(*found);
    }

    void run() {
        // Aligned because the bytes are read in place as inotify_event records.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd watched[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN))
                return;
            const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
            // Taken before parsing, locking and reading the status file, so none of these delays
            // the moment. Events returned by one read share it.
            const Clock::time_point now = Clock::now();
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Records vary in length: a 16-byte header plus `len` bytes of null-padded name,
                // so a `len` of 16 moves on by 32.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                const std::string_view name = event->len ? event->name : "";
                const std::lock_guard lock(mutex_);
                // A request counts when its file is created, a status when it is renamed into
                // place and its content reads "up"; other statuses leave no moment.
                if (name == "connect" && (event->mask & IN_CREATE))
                    requests_.push_back(now);
                else if (name == "status" && (event->mask & IN_MOVED_TO) && statusIsUp())
                    ups_.push_back(now);
            }
        }
    }
    // Runs on the watching thread with mutex_ held. A status file that cannot be opened counts as
    // not up.
    bool statusIsUp() const {
        QFile status(folder_ + QStringLiteral("/status"));
        return status.open(QIODevice::ReadOnly) && status.readAll().trimmed() == "up";
    }

    QString folder_;
    int inotify_;
    int stop_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> requests_;
    std::vector<Clock::time_point> ups_;
};

} // namespace kestrow::bench
