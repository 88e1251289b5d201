// Whether a human of the support team is available to answer the chat now.
#pragma once

#include <nlohmann/json.hpp>

namespace kestrow {

struct AgentStatus {
    bool online = false;

    // A value that is not an object reads as offline; an "online" that is not a Boolean throws
    // JsonDecodeError.
    static AgentStatus fromJson(const nlohmann::ordered_json& value);

    bool operator==(const AgentStatus&) const = default;
};

} // namespace kestrow
