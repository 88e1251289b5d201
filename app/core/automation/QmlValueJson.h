// How a QML property's value travels over the automation socket: JSON scalars as themselves, simple lists
// and maps as arrays and objects, and everything else as the text Qt would show for it.
#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>

namespace kestrow {

nlohmann::ordered_json qmlValueToJson(const QVariant& value);

} // namespace kestrow
