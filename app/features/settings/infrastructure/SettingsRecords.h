// How the backend's device and session lists read. Each throws JsonDecodeError when the list, one of its
// entries or a member has another shape than expected, so one bad entry fails the whole list.
#pragma once

#include "features/settings/api/Device.h"
#include "features/settings/api/UserSession.h"

#include <QList>
#include <nlohmann/json.hpp>

namespace kestrow {

// The answer itself, or its "data" member when it is an object; a missing list is an error.
QList<Device> devicesFromJson(const nlohmann::ordered_json& answer);
// As devicesFromJson, but a missing (null) list is an empty one.
QList<UserSession> sessionsFromJson(const nlohmann::ordered_json& answer);

} // namespace kestrow
