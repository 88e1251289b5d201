// Strict parsing: values are re-formatted from their parsed form, so raw text from the control directory
// never reaches a rule or a command line.
#include "Values.h"

#include <arpa/inet.h>

namespace kestrow::helper {

// Turns text into checked values or refuses it whole: the parsers return nullopt and the
// predicates false, and the caller decides what that means. The functions share no state. Only
// trimmed() tolerates surrounding white space, so a value read with its trailing newline must pass
// through it first; its result is a view into the caller's buffer, which has to outlive it.
std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> canonicalIpv4(std::string_view text) {
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    // Also stops an embedded null, at which c_str() would end and inet_pton see only the front
    // part.
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return std::nullopt;
    // inet_pton takes exactly four decimal parts without leading zeros.
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    char buffer[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, buffer, sizeof buffer))
        return std::nullopt;
    return std::string(buffer);
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    // Five digits reach at most 99999, so the sum below cannot overflow; the leading-zero test
    // also refuses port 0.
    if (text.empty() || text.size() > 5 || text.front() == '0')
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    // 65536 gets this far, and the cast would wrap it to 0.
    if (value > 65535)
        return std::nullopt;
    return std::uint16_t(value);
}

std::optional<bool> parseSwitch(std::string_view text) {
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

bool isPlainInterfaceName(std::string_view name) {
    if (name.empty() || name.size() > 15)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.'))
            return false;
    return true;
}

bool isLoopbackAddress(std::string_view text) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return false;
    const std::string address(text);
    in_addr ipv4{};
    if (inet_pton(AF_INET, address.c_str(), &ipv4) == 1)
        return (ntohl(ipv4.s_addr) >> 24) == 127;
    in6_addr ipv6{};
    return inet_pton(AF_INET6, address.c_str(), &ipv6) == 1 && IN6_IS_ADDR_LOOPBACK(&ipv6);
}

} // namespace kestrow::helper
