// Checked text members of request bodies for the support and device routes: trimmed, bounded, and
// refused with a clear message rather than stored as they come.
#pragma once

#include "core/Call.h"

#include <optional>
#include <string>
#include <string_view>

namespace devserver {

inline std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

inline void checkLength(const std::string& value, const char* member, std::size_t maxBytes) {
    if (value.size() > maxBytes)
        throw BadRequest{std::string("\"") + member + "\" is too long (at most " + std::to_string(maxBytes) +
                         " bytes)"};
}

// A text member that must be present and, trimmed, not empty.
inline std::string requiredText(const Call& call, const char* member, std::size_t maxBytes) {
    std::string value = trimmed(call.text(member));
    if (value.empty())
        throw BadRequest{std::string("\"") + member + "\" must not be empty"};
    checkLength(value, member, maxBytes);
    return value;
}

// A text member that may be absent or null; an empty text counts as absent too.
inline std::optional<std::string> optionalText(const Call& call, const char* member, std::size_t maxBytes) {
    std::optional<std::string> value = call.optionalText(member);
    if (!value)
        return std::nullopt;
    std::string text = trimmed(*value);
    if (text.empty())
        return std::nullopt;
    checkLength(text, member, maxBytes);
    return text;
}

} // namespace devserver
