// Fuzz target for what the helper reads from the control directory: the input becomes a file of a real
// directory, is read back through ControlDirectory at the daemon's limits, and its content goes through
// every check the daemon applies to a word or an engine file. The reader must hand back exactly what the
// file holds or refuse it; a canonical address must stay itself; an accepted engine configuration must
// stay accepted when written out again, since the check would otherwise depend on the spelling.
#include "helper/ControlDirectory.h"
#include "helper/EngineConfigCheck.h"
#include "helper/Values.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

using namespace kestrow::helper;

namespace {

// The daemon's limits: a word such as server_ip or killswitch, then solvane.json and nembra.conf.
constexpr std::size_t kWordLimit = 64;
constexpr std::size_t kSolvaneLimit = 256 * 1024;
constexpr std::size_t kNembraLimit = 64 * 1024;
constexpr const char* kFile = "server_ip";

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "control-file-fuzzer: %s\n%.*s\n", what, int(detail.size()), detail.data());
    __builtin_trap();
}

std::filesystem::path folder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

const ControlDirectory& controlDirectory() {
    static const ControlDirectory directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "control-file-fuzzer-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            fail("cannot make the control directory", pattern);
        folder = pattern;
        std::atexit(removeFolder);
        auto opened = ControlDirectory::open(folder);
        if (!opened)
            fail("cannot open the control directory", pattern);
        return std::move(*opened);
    }();
    return directory;
}

void place(const ControlDirectory& directory, std::string_view content) {
    const int fd = openat(directory.fd(), kFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
        fail("cannot write the control file", kFile);
    close(fd);
}

std::string readBack(const ControlDirectory& directory, std::string_view content, std::size_t limit) {
    const ControlDirectory::ReadResult result = directory.read(kFile, limit);
    if (content.size() > limit ? result.content || result.refusal.empty()
                               : !result.refusal.empty() || result.content != content)
        fail("the reader did not return the file or refuse it for its size:", content);
    return result.content.value_or("");
}

void checkWord(std::string_view content) {
    const std::string_view word = trimmed(content);
    parseSwitch(word);
    isPlainInterfaceName(word);
    isLoopbackAddress(word);
    if (const auto address = canonicalIpv4(word); address && canonicalIpv4(*address) != address)
        fail("a canonical address is not canonical:", *address);
}

void checkSolvane(std::string_view content) {
    if (!solvaneConfigRefusal(content).empty())
        return;
    const std::string rewritten = nlohmann::json::parse(content).dump();
    if (const std::string refusal = solvaneConfigRefusal(rewritten); !refusal.empty())
        fail(("an accepted configuration written out again " + refusal).c_str(), rewritten);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const ControlDirectory& directory = controlDirectory();
    place(directory, content);
    checkWord(readBack(directory, content, kWordLimit));
    nembraProfileRefusal(readBack(directory, content, kNembraLimit));
    checkSolvane(readBack(directory, content, kSolvaneLimit));
    return 0;
}
