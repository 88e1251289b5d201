/*
 * Maps a node to and from JSON. Both readers end in fromJson, which fills a Fields value key by
 * key and builds the node from it in one go, so a key that throws leaves no half-read node behind.
 * Writing goes the other way through the node's accessors, and toJsonText's output is what
 * fromJsonText accepts.
 */
#include "VpnNodeModel.h"

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// Both branches are made json explicitly, since the conditional operator needs a common type for
// text and null.
json textOrNull(const std::optional<QString>& text) {
    return text ? json(text->toStdString()) : json(nullptr);
}

} // namespace

VpnNodeModel VpnNodeModel::fromJson(const json& object) {
    const JsonReader reader(object, "a node");
    VpnNode::Fields fields;
    fields.id = reader.requiredText("id");
    fields.name = reader.requiredText("name");
    fields.country = reader.requiredText("country");
    // Without a display name the country value itself is shown: country "DE" alone gives
    // countryName "DE".
    fields.countryName = reader.optionalText("countryName").value_or(fields.country);
    fields.city = reader.optionalText("city");
    // Here and below, an absent key leaves the default that Fields already holds.
    if (auto protocol = reader.optionalText("protocol"))
        fields.protocol = *protocol;
    if (auto score = reader.optionalNumber("finalScore"))
        fields.finalScore = *score;
    if (auto current = reader.optionalInteger("currentConnections"))
        fields.currentConnections = *current;
    if (auto capacity = reader.optionalInteger("maxConnections"))
        fields.maxConnections = *capacity;
    if (auto featured = reader.optionalBool("isFeatured"))
        fields.isFeatured = *featured;
    fields.tags = reader.optionalTextList("tags");
    fields.ipAddress = reader.optionalText("ipAddress");
    fields.hostname = reader.optionalText("hostname");
    // The address must be read before this fallback. When both keys are absent, hostname stays
    // empty.
    if (!fields.hostname)
        fields.hostname = fields.ipAddress;
    if (auto port = reader.optionalInteger("port"))
        fields.port = *port;
    if (auto dedicated = reader.optionalBool("isDedicated"))
        fields.isDedicated = *dedicated;
    return VpnNodeModel(VpnNode(std::move(fields)));
}

VpnNodeModel VpnNodeModel::fromJsonText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The last argument turns exceptions off: bad text gives a discarded value, which is then
    // reported as the decode error callers expect instead of the library's own exception.
    const json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        throw VpnNodeDecodeError("a stored node is not JSON");
    return fromJson(parsed);
}

json VpnNodeModel::toJson() const {
    // ordered_json keeps insertion order, so the order of these assignments is the order of keys
    // in the stored text.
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
    // Absent tags and an empty list stay distinct: the first is written as null, the second as [].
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
