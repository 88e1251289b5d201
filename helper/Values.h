// Validation of every value the helper takes from the control directory or hands to another program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::helper {

std::string_view trimmed(std::string_view text);
// The canonical dotted-decimal form of a plain IPv4 address, nullopt for anything else.
std::optional<std::string> canonicalIpv4(std::string_view text);
// A decimal port number 1–65535 without sign or leading zeros, nullopt for anything else.
std::optional<std::uint16_t> parsePort(std::string_view text);
// "1" → true, "0" → false, anything else nullopt.
std::optional<bool> parseSwitch(std::string_view text);
// A network interface name that is safe to put into a firewall rule.
bool isPlainInterfaceName(std::string_view name);
// A literal address only this machine can reach: 127.0.0.0/8 or ::1, in their plain textual forms.
bool isLoopbackAddress(std::string_view text);

} // namespace kestrow::helper
