// JSON as the devserver reads and writes it: member order kept, as the client expects.
#pragma once

#include <nlohmann/json.hpp>

namespace devserver {
using json = nlohmann::ordered_json;
} // namespace devserver
