#include "VpnNodeModel.h"

#include <limits>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

[[noreturn]] void fail(const char* key, const char* expected) {
    throw VpnNodeDecodeError(std::string("node key \"") + key + "\" is not " + expected);
}

// The member's value, or nullptr when it is absent or null.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> optionalText(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "text");
    return QString::fromStdString(value->get_ref<const std::string&>());
}

QString requiredText(const json& object, const char* key) {
    auto text = optionalText(object, key);
    if (!text)
        fail(key, "present");
    return *text;
}

// Integers only: 500.0 is a floating-point number, "500" is text, and both are refused.
std::optional<qint64> optionalInteger(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        fail(key, "an integer in range");
    if (!value->is_number_integer())
        fail(key, "an integer");
    return value->get<qint64>();
}

std::optional<double> optionalNumber(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        fail(key, "a number");
    return value->get<double>();
}

std::optional<bool> optionalBool(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        fail(key, "a Boolean");
    return value->get<bool>();
}

std::optional<QStringList> optionalTextList(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        fail(key, "a list");
    QStringList items;
    items.reserve(qsizetype(value->size()));
    for (const json& item : *value) {
        if (!item.is_string())
            fail(key, "a list of text");
        items << QString::fromStdString(item.get_ref<const std::string&>());
    }
    return items;
}

json textOrNull(const std::optional<QString>& text) {
    return text ? json(text->toStdString()) : json(nullptr);
}

} // namespace

VpnNodeModel VpnNodeModel::fromJson(const json& object) {
    if (!object.is_object())
        throw VpnNodeDecodeError("a node is not an object");
    VpnNode::Fields fields;
    fields.id = requiredText(object, "id");
    fields.name = requiredText(object, "name");
    fields.country = requiredText(object, "country");
    fields.countryName = optionalText(object, "countryName").value_or(fields.country);
    fields.city = optionalText(object, "city");
    if (auto protocol = optionalText(object, "protocol"))
        fields.protocol = *protocol;
    if (auto score = optionalNumber(object, "finalScore"))
        fields.finalScore = *score;
    if (auto current = optionalInteger(object, "currentConnections"))
        fields.currentConnections = *current;
    if (auto capacity = optionalInteger(object, "maxConnections"))
        fields.maxConnections = *capacity;
    if (auto featured = optionalBool(object, "isFeatured"))
        fields.isFeatured = *featured;
    fields.tags = optionalTextList(object, "tags");
    fields.ipAddress = optionalText(object, "ipAddress");
    fields.hostname = optionalText(object, "hostname");
    if (!fields.hostname)
        fields.hostname = fields.ipAddress;
    if (auto port = optionalInteger(object, "port"))
        fields.port = *port;
    if (auto dedicated = optionalBool(object, "isDedicated"))
        fields.isDedicated = *dedicated;
    return VpnNodeModel(VpnNode(std::move(fields)));
}

VpnNodeModel VpnNodeModel::fromJsonText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        throw VpnNodeDecodeError("a stored node is not JSON");
    return fromJson(parsed);
}

json VpnNodeModel::toJson() const {
    json object = json::object();
    object["id"] = id().toStdString();
    object["name"] = name().toStdString();
    object["country"] = country().toStdString();
    object["countryName"] = countryName().toStdString();
    object["city"] = textOrNull(city());
    object["protocol"] = protocol().toStdString();
    object["finalScore"] = finalScore();
    object["currentConnections"] = currentConnections();
    object["maxConnections"] = maxConnections();
    object["isFeatured"] = isFeatured();
    if (tags()) {
        json list = json::array();
        for (const QString& tag : *tags())
            list.push_back(tag.toStdString());
        object["tags"] = std::move(list);
    } else {
        object["tags"] = nullptr;
    }
    return object;
}

QString VpnNodeModel::toJsonText() const {
    return QString::fromStdString(toJson().dump());
}

} // namespace kestrow
