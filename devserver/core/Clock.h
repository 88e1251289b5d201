// Time for the devserver: milliseconds since the epoch and ISO-8601 UTC text.
#pragma once

#include <cstdint>
#include <string>

namespace devserver {

int64_t nowMs();
// "2026-12-14T05:13:11.123Z"
std::string isoTime(int64_t ms);
inline std::string isoNow() {
    return isoTime(nowMs());
}

} // namespace devserver
