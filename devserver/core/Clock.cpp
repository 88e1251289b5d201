/*
 * Reads the system clock in milliseconds and formats such values as UTC text.
 */
#include "Clock.h"

#include <chrono>
#include <ctime>

namespace devserver {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoTime(int64_t ms) {
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char withMillis[40];
    // strftime knows no milliseconds, so the remainder is appended: 1500 becomes
    // 1970-01-01T00:00:01.500Z.
    std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, int(ms % 1000));
    return withMillis;
}

} // namespace devserver
