// The personal-data export as the user reads it: the backend's record as indented JSON, with the names of
// the tunnel protocols the client speaks under the hood shown as the brand the interface uses.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace kestrow {

// Indented by two spaces per level. A text (value or member name) that is exactly one of the protocol
// names, in any letter case, becomes "Solvane"; the names inside longer texts stay as they are.
QString personalDataExportText(const nlohmann::ordered_json& record);

} // namespace kestrow
