/*
 * Stores each named part as a JSON file in one folder, or stores nothing when no folder is given.
 * A save writes a complete temporary file and then renames it over the old one, so a failed write
 * leaves the previous content in place. Loading answers null when there is no folder, no readable
 * file or no valid JSON. Save failures are reported on stderr only; the caller gets no sign of
 * them.
 */
#include "Persistence.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace devserver {

namespace {

// write may take only part of the text, so the loop continues from what was accepted, and a call
// interrupted by a signal is repeated.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = ::write(descriptor, text.data() + written, text.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += std::size_t(step);
    }
    return true;
}

} // namespace

Persistence::Persistence(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {
    if (folder_)
        std::filesystem::create_directories(*folder_);
}

json Persistence::load(const std::string& part) const {
    if (!folder_)
        return nullptr;
    std::ifstream file(*folder_ / (part + ".json"));
    if (!file)
        return nullptr;
    std::stringstream text;
    text << file.rdbuf();
    json document = json::parse(text.str(), nullptr, false);
    if (document.is_discarded()) {
        std::cerr << "devserver: " << part << ".json is damaged; starting that part empty\n";
        return nullptr;
    }
    return document;
}

void Persistence::save(const std::string& part, const json& document) const {
    if (!folder_)
        return;
    const auto target = *folder_ / (part + ".json");
    // The parts hold accounts, sessions and the token-signing key: each is written for its owner alone
    // (mkstemp makes the file with mode 0600), under a fresh name nothing planted beside it can take.
    std::string temporary = (*folder_ / (part + ".json.XXXXXX")).string();
    // mkstemp replaces the six X in place, so from here on the string holds the real file name.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        std::cerr << "devserver: cannot write " << target << ": " << std::strerror(errno) << "\n";
        return;
    }
    const bool written = writeAll(descriptor, document.dump(2, ' ', false, json::error_handler_t::replace));
    // close stands first so that it runs even after a failed write; an error it reports also
    // counts as a failure.
    if (::close(descriptor) != 0 || !written) {
        std::cerr << "devserver: cannot write " << temporary << "\n";
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return;
    }
    std::error_code error;
    // The temporary file lies in the same folder, hence normally on the same file system, where a
    // rename replaces the target in one step.
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::cerr << "devserver: cannot replace " << target << ": " << error.message() << "\n";
        std::filesystem::remove(temporary, error);
    }
}

} // namespace devserver
