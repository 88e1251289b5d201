/*
 * Reads the team's availability from JSON, taking a missing "online" as offline.
 */
#include "AgentStatus.h"

#include "core/utils/JsonReader.h"

namespace kestrow {

AgentStatus AgentStatus::fromJson(const nlohmann::ordered_json& value) {
    // Static, so the reader can refer to it without a temporary being involved.
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    const JsonReader reader(value.is_object() ? value : empty, "the support team's availability");
    return AgentStatus{reader.optionalBool("online").value_or(false)};
}

} // namespace kestrow
