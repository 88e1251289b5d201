// A folder of this run's own under the system's temporary folder: made fresh with a name nobody could
// guess and prepare, entered by this user alone, and removed with the object.
#pragma once

#include <filesystem>
#include <string>

namespace devserver {

class PrivateFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace devserver
