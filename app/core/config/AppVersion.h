// The version line shown under the sidebar and the profile drawer.
#pragma once

#include <QString>

namespace kestrow {

// The application's version as the host set it from the build; empty while it has not.
QString appVersion();

// This build's number, set by the build (KESTROW_BUILD_NUMBER).
QString buildNumber();

// "v" + the application's version + " (" + the build number + ")"; empty while the host has not told the
// application its version.
QString versionLine();

} // namespace kestrow
