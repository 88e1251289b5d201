// A VpnNode with its JSON form: read from the backend's node objects, written as the cache entries of
// the node list and the recently used nodes.
//
// The written form stops at the tags: the probe address, port and dedicated flag belong to one answer of
// the backend and are not kept, so a node read back from local storage is never probed.
#pragma once

#include "core/utils/JsonReader.h"
#include "features/vpn/domain/VpnNode.h"

#include <nlohmann/json.hpp>

namespace kestrow {

// A node object that is not one: a required key missing, or any key of the wrong type. Nodes are read
// with the shared JsonReader, so this is its error.
using VpnNodeDecodeError = JsonDecodeError;

class VpnNodeModel : public VpnNode {
public:
    explicit VpnNodeModel(VpnNode node)
        : VpnNode(std::move(node)) {}

    // Throws VpnNodeDecodeError. A key holding null counts as absent.
    static VpnNodeModel fromJson(const nlohmann::ordered_json& object);
    // The text of one stored entry; throws VpnNodeDecodeError, also when the text is not JSON.
    static VpnNodeModel fromJsonText(const QString& text);

    // id, name, country, countryName, city, protocol, finalScore, currentConnections, maxConnections,
    // isFeatured, tags — in this order, absent values as null.
    nlohmann::ordered_json toJson() const;
    // toJson() as compact text, the form stored in the preferences.
    QString toJsonText() const;
};

} // namespace kestrow
