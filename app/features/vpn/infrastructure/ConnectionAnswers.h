// How the backend's answers under /connections read: the grant of a connect, the active record, and the
// message of a connect refused because a stale record of this device is still open.
#pragma once

#include "features/vpn/domain/ConnectionRepository.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

// connectionId, nodeId, nodeName, nodeCountry and protocol are required text (JsonDecodeError otherwise);
// the whole answer is kept as the grant's terms.
ConnectionGrant grantFromJson(const nlohmann::ordered_json& answer);

// An object's members only refine defaults, so one of a stray type reads as absent. Throws
// JsonDecodeError when the answer is not an object.
RecordedConnection recordedConnectionFromJson(const nlohmann::ordered_json& answer);

// The id in a "… already connected … connection <id>" message of a refused connect's body (the message
// of its "error" object, its own "message", or the body itself as text); none for any other body.
std::optional<QString> staleConnectionIdIn(const nlohmann::ordered_json& body);

} // namespace kestrow
