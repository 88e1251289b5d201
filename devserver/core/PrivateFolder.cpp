#include "PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace devserver {

PrivateFolder::PrivateFolder(const std::string& prefix) {
    // mkdtemp makes the folder with mode 0700 and fails rather than reuse anything already there.
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::string name = (parent / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a private folder in " + parent.string() + ": " +
                                 std::strerror(errno));
    path_ = name;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace devserver
