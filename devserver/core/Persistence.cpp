#include "Persistence.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace devserver {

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
    const auto temporary = *folder_ / (part + ".json.tmp");
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << document.dump(2, ' ', false, json::error_handler_t::replace);
        if (!file) {
            std::cerr << "devserver: cannot write " << temporary << "\n";
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error)
        std::cerr << "devserver: cannot replace " << target << ": " << error.message() << "\n";
}

} // namespace devserver
