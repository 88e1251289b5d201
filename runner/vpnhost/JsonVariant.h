// Channel values to and from JSON for the line protocol of kestrow-vpnhost: integers are 64-bit
// integers, numbers with a fraction are doubles, and nothing else changes kind.
#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>

namespace kestrow::runner {

QVariant variantFromJson(const nlohmann::ordered_json& value);
nlohmann::ordered_json jsonFromVariant(const QVariant& value);

} // namespace kestrow::runner
