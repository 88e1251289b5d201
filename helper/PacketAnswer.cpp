/*
 * Checks a packet's headers, rewrites its payload header by protocol and swaps the IP addresses
 * last, so a refused packet is left unchanged.
 */
#include "PacketAnswer.h"

#include <cstdint>
#include <netinet/in.h>
#include <utility>

namespace kestrow::helper {

namespace {

std::uint16_t checksum(const unsigned char* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (length & 1)
        sum += std::uint32_t(data[length - 1] << 8);
    // Carries are folded back into the low 16 bits: 0x1fffe becomes 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

} // namespace

bool turnIntoAnswer(unsigned char* packet, std::size_t length) {
    if (length < 20 || (packet[0] >> 4) != 4)
        return false;
    // The length field counts 4-byte words: 0x45 gives 5 * 4 = 20, so the packet needs at least 28
    // bytes.
    const std::size_t headerLength = std::size_t(packet[0] & 0x0f) * 4;
    if (headerLength < 20 || length < headerLength + 8)
        return false;
    unsigned char* payload = packet + headerLength;
    const unsigned char protocol = packet[9];
    if (protocol == IPPROTO_ICMP) {
        if (payload[0] != 8)
            return false;
        payload[0] = 0;
        // The checksum field must be zero while the sum is taken over it.
        payload[2] = payload[3] = 0;
        const std::uint16_t sum = checksum(payload, length - headerLength);
        payload[2] = std::uint8_t(sum >> 8);
        payload[3] = std::uint8_t(sum & 0xff);
    } else if (protocol == IPPROTO_UDP) {
        // Swaps the two-byte source and destination ports.
        for (int i = 0; i < 2; ++i)
            std::swap(payload[i], payload[2 + i]);
    } else {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        std::swap(packet[12 + i], packet[16 + i]);
    return true;
}

} // namespace kestrow::helper
