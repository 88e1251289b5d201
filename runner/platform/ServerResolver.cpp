// The system's name resolution for the VPN server, IPv4 only.
#include "ServerResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kestrow::runner {

std::optional<std::string> SystemServerResolver::resolveIpv4(const std::string& host) const {
    // getaddrinfo stops at the first NUL, so "a.example\0b" would silently resolve a different host.
    if (host.empty() || host.find('\0') != std::string::npos)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answers) != 0 || answers == nullptr)
        return std::nullopt;
    std::optional<std::string> address;
    if (answers->ai_family == AF_INET && answers->ai_addr != nullptr) {
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(answers->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr)
            address = std::string(text);
    }
    freeaddrinfo(answers);
    return address;
}

} // namespace kestrow::runner
