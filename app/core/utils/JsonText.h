// Reading JSON text that comes from outside the process. The JSON library reads any depth, but copying,
// writing out and walking a value recurse once per level, so text nested far deeper than any answer the
// backend gives would exhaust the stack long after it was read. Such text is refused as it is read.
#pragma once

#include <QByteArrayView>
#include <nlohmann/json.hpp>

namespace kestrow {

// Lists and objects inside one another; the backend's answers are a handful of levels deep.
inline constexpr int kMaxJsonNesting = 128;

// The JSON value of text; a discarded value (is_discarded()) when it is not JSON or nests lists and
// objects more than kMaxJsonNesting levels deep.
nlohmann::ordered_json parseJsonText(QByteArrayView text);

} // namespace kestrow
