// Every access goes through the directory's descriptor with *at() calls, so a link planted anywhere on
// the way cannot redirect a read or a write.
#include "ControlDirectory.h"

#include "Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow::helper {

std::optional<ControlDirectory> ControlDirectory::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        logErrno("cannot open the control directory " + path.string());
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        logLine("the control directory " + path.string() + " must be writable by its owner only");
        ::close(fd);
        return std::nullopt;
    }
    return ControlDirectory(fd, info.st_uid);
}

ControlDirectory::ControlDirectory(ControlDirectory&& other) noexcept
    : fd_(other.fd_)
    , owner_(other.owner_) {
    other.fd_ = -1;
}

ControlDirectory::~ControlDirectory() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string ControlDirectory::refusalOf(const struct stat& info, std::size_t maxBytes) const {
    if (S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    if (info.st_uid != owner_ && info.st_uid != 0)
        return "belongs to another user";
    // A second name means the same file lives somewhere else too, possibly outside this directory.
    if (info.st_nlink != 1)
        return "has other hard links";
    if (info.st_size < 0 || std::size_t(info.st_size) > maxBytes)
        return "is larger than " + std::to_string(maxBytes) + " bytes";
    return {};
}

ControlDirectory::ReadResult ControlDirectory::read(const char* name, std::size_t maxBytes) const {
    ReadResult result;
    // Checked before opening, so a refused file is never opened at all.
    struct stat before {};
    if (fstatat(fd_, name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            result.missing = true;
        else
            result.refusal = std::string("cannot be examined: ") + std::strerror(errno);
        return result;
    }
    if (result.refusal = refusalOf(before, maxBytes); !result.refusal.empty())
        return result;
    const int fd = openat(fd_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            result.missing = true;
        else
            result.refusal = errno == ELOOP ? "is a symbolic link" : std::string("cannot be opened");
        return result;
    }
    // The name may have been swapped between the check and the open: the opened file is checked again.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
        ::close(fd);
        result.refusal = "changed while being opened";
        return result;
    }
    if (result.refusal = refusalOf(opened, maxBytes); !result.refusal.empty()) {
        ::close(fd);
        return result;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            result.refusal = "cannot be read";
            return result;
        }
        if (n == 0)
            break;
        content.append(buffer, std::size_t(n));
        // The file may grow after the size check.
        if (content.size() > maxBytes) {
            ::close(fd);
            result.refusal = "is larger than " + std::to_string(maxBytes) + " bytes";
            return result;
        }
    }
    ::close(fd);
    result.content = std::move(content);
    return result;
}

std::optional<ControlDirectory::Entry> ControlDirectory::entry(const char* name) const {
    struct stat info {};
    if (fstatat(fd_, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    Entry entry;
    entry.modified = info.st_mtim;
    // A request carries no content; anything up to a page counts as empty enough.
    entry.refusal = refusalOf(info, 4096);
    return entry;
}

namespace {

std::string unpredictableName(const std::string& prefix) {
    static std::mt19937_64 random{std::random_device{}()};
    return prefix + std::to_string(random());
}

} // namespace

bool ControlDirectory::moveAside(const char* name) const {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string aside = unpredictableName(std::string(".refused-") + name + "-");
        if (renameat2(fd_, name, fd_, aside.c_str(), RENAME_NOREPLACE) == 0 || errno == ENOENT)
            return true;
        if (errno != EEXIST)
            break;
    }
    logErrno(std::string("cannot move ") + name + " out of the way");
    return false;
}

void ControlDirectory::consume(const char* name) const {
    if (unlinkat(fd_, name, 0) == 0 || errno == ENOENT)
        return;
    if (errno == EISDIR && (unlinkat(fd_, name, AT_REMOVEDIR) == 0 || errno == ENOENT))
        return;
    moveAside(name);
}

bool ControlDirectory::writeStatus(const std::string& word) const {
    // An unpredictable name created exclusively: a file or link planted in advance cannot be written
    // through.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = unpredictableName(".status-");
        fd = openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        logErrno("cannot write the status");
        return false;
    }
    const std::string content = word + "\n";
    const bool written = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    fchmod(fd, 0644);
    ::close(fd);
    bool replaced = written && renameat(fd_, temporary.c_str(), fd_, "status") == 0;
    // A folder in its place would keep the status from ever being written.
    if (written && !replaced && errno == EISDIR && moveAside("status"))
        replaced = renameat(fd_, temporary.c_str(), fd_, "status") == 0;
    if (!replaced) {
        logErrno("cannot replace the status");
        unlinkat(fd_, temporary.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace kestrow::helper
