#include "JsonText.h"

namespace kestrow {

using json = nlohmann::ordered_json;

json parseJsonText(QByteArrayView text) {
    bool tooDeep = false;
    json::parser_callback_t watchDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        // The depth of a list or an object is the number of those around it.
        const bool opens =
            event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonNesting)
            tooDeep = true;
        return !tooDeep;
    };
    json parsed = json::parse(text.begin(), text.end(), watchDepth, /*allow_exceptions=*/false);
    return tooDeep ? json(json::value_t::discarded) : parsed;
}

} // namespace kestrow
