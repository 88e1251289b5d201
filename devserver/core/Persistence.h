// Where the state of each part of the devserver survives a restart: one JSON file per part in the data
// folder, written atomically and readable by its owner alone. Without a data folder everything lives in
// memory only.
#pragma once

#include "Json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace devserver {

class Persistence {
public:
    explicit Persistence(std::optional<std::filesystem::path> folder);

    // The stored document of a part, or null when there is none (or no folder).
    json load(const std::string& part) const;
    void save(const std::string& part, const json& document) const;

private:
    std::optional<std::filesystem::path> folder_;
};

} // namespace devserver
