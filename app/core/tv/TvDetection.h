// Whether the client runs on a television, which picks the television theme and layout.
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

namespace kestrow {

// False until detectTV() finds a television feature.
bool isTV();

// Asks the device for its system features; nullopt when the device cannot tell, as desktops cannot, in
// which case the flag is left as it is.
using SystemFeatureQuery = std::function<std::optional<QStringList>()>;
void detectTV(const SystemFeatureQuery& querySystemFeatures);

} // namespace kestrow
