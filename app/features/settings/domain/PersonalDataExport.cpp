#include "features/settings/domain/PersonalDataExport.h"

#include <QStringList>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

const QString kBrand = QStringLiteral("Solvane");

std::string shown(const std::string& text) {
    static const QStringList protocols{QStringLiteral("vless_reality"), QStringLiteral("vless-reality"),
                                       QStringLiteral("vless"), QStringLiteral("reality")};
    return protocols.contains(QString::fromStdString(text), Qt::CaseInsensitive) ? kBrand.toStdString()
                                                                                 : text;
}

// Whole texts only: the record is rewritten as a tree, so a name inside a longer text, or next to an
// escaped quote, is never touched.
json rebranded(const json& value) {
    if (value.is_string())
        return shown(value.get<std::string>());
    if (value.is_array()) {
        json list = json::array();
        for (const json& element : value)
            list.push_back(rebranded(element));
        return list;
    }
    if (value.is_object()) {
        json object = json::object();
        for (const auto& [name, member] : value.items())
            object[shown(name)] = rebranded(member);
        return object;
    }
    return value;
}

} // namespace

QString personalDataExportText(const nlohmann::ordered_json& record) {
    return QString::fromStdString(rebranded(record).dump(2, ' ', false, json::error_handler_t::replace));
}

} // namespace kestrow
