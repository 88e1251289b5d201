// The word that names this platform to the backend (client headers, connect requests).
#pragma once

namespace kestrow {

#if defined(__APPLE__)
inline constexpr const char* kPlatformWord = "macos";
#else
inline constexpr const char* kPlatformWord = "linux";
#endif

} // namespace kestrow
