// The folder the client writes requests and settings into and reads the status from. The client's user
// can write it, so every access here refuses symbolic links, hard links, foreign owners, special files
// and oversized files, and nothing is ever resolved outside it.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrow::helper {

class ControlDirectory {
public:
    // Opens an existing directory without following a symbolic link; nullopt (logged) when it is not
    // a safe control directory: not a directory, or writable by anyone but its owner.
    static std::optional<ControlDirectory> open(const std::filesystem::path& path);

    ControlDirectory(ControlDirectory&& other) noexcept;
    ControlDirectory& operator=(ControlDirectory&&) = delete;
    ~ControlDirectory();

    struct ReadResult {
        std::optional<std::string> content;
        bool missing = false;
        // Why the file was refused; empty when it was read or is missing.
        std::string refusal;
    };
    // The whole content of a regular file of the directory, at most `maxBytes`.
    ReadResult read(const char* name, std::size_t maxBytes) const;

    struct Entry {
        timespec modified{};
        // Empty when the entry is a regular file of an accepted owner.
        std::string refusal;
    };
    // Looks at a request file without opening it; nullopt when absent.
    std::optional<Entry> entry(const char* name) const;
    // Removes a request, whatever kind of entry it is (never what a link points to). A folder that
    // cannot simply be removed is renamed out of the way, so no later scan finds it again.
    void consume(const char* name) const;

    // Replaces "status" atomically with a fresh root-owned file holding `word`.
    bool writeStatus(const std::string& word) const;

    int fd() const { return fd_; }

private:
    ControlDirectory(int fd, uid_t owner)
        : fd_(fd)
        , owner_(owner) {}
    std::string refusalOf(const struct stat& info, std::size_t maxBytes) const;
    // Renames an entry to a fresh hidden name; the client's user keeps whatever it holds.
    bool moveAside(const char* name) const;

    int fd_ = -1;
    // Files must belong to the directory's owner (the client's user) or to root.
    uid_t owner_ = 0;
};

} // namespace kestrow::helper
