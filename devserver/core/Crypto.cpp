/*
 * Wraps OpenSSL's digests, key derivation and random source, and builds password hashes and signed
 * tokens on them. Raw bytes travel in std::string and become hexadecimal or base64url text for
 * storage and transport. A password hash carries its own salt and iteration count, so checking it
 * repeats the derivation from the stored text alone. Token checking recomputes the signature over
 * the received text before it decodes or parses the claims. No state is kept between calls; keys
 * come from the caller.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace devserver {

namespace {

// Applies to new hashes only. Stored ones name their own count, so changing this leaves existing
// passwords verifiable.
constexpr int kIterations = 120000;

std::string toHex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0f];
    }
    return hex;
}

// Throws when the generator fails, so no caller goes on with the zero bytes the string starts
// with.
std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw std::runtime_error("no randomness available");
    return bytes;
}

std::string hmacRaw(const std::string& key, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string pbkdf2(const std::string& password, const std::string& salt, int iterations) {
    unsigned char hash[32];
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()), iterations,
                      EVP_sha256(), sizeof hash, hash);
    return toHex(hash, sizeof hash);
}

// Empty pieces are kept and the rest after the last separator is always added, so "a..b" gives
// three parts and an empty text gives one. The callers' exact part counts depend on this.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Reads back what toHex writes: lowercase digits in pairs. An odd length or any other character,
// capitals included, gives nothing.
std::optional<std::string> fromHex(const std::string& hex) {
    if (hex.size() % 2)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
    }
    return bytes;
}

} // namespace

std::string sha256(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string sha256Hex(const std::string& data) {
    const std::string raw = sha256(data);
    return toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string hmacSha256Hex(const std::string& key, const std::string& data) {
    const std::string raw = hmacRaw(key, data);
    return toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// CRYPTO_memcmp needs equal lengths, hence the size check first. Its running time does not reveal
// where the first difference lies.
bool constantTimeEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The salt is new on each call, so hashing the same password twice gives different texts.
std::string hashPassword(const std::string& password) {
    const std::string salt = randomBytes(16);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" +
           toHex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$" +
           pbkdf2(password, salt, kIterations);
}

// Stored text that is malformed counts as a mismatch instead of raising an error.
bool verifyPassword(const std::string& password, const std::string& stored) {
    const auto parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    const auto salt = fromHex(parts[2]);
    int iterations = 0;
    try {
        // stoi throws on text without a number and on overflow; both are caught and refuse the
        // password.
        iterations = std::stoi(parts[1]);
    } catch (...) {
        return false;
    }
    if (!salt || iterations <= 0)
        return false;
    return constantTimeEquals(pbkdf2(password, *salt, iterations), parts[3]);
}

std::string randomHex(std::size_t bytes) {
    const std::string raw = randomBytes(bytes);
    return toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string randomUuid() {
    std::string raw = randomBytes(16);
    // The upper half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant. The third group therefore starts with 4 and the fourth with 8, 9, a or b.
    raw[6] = char((raw[6] & 0x0f) | 0x40);
    raw[8] = char((raw[8] & 0x3f) | 0x80);
    const std::string hex = toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

std::string randomCode() {
    const std::string raw = randomBytes(4);
    uint32_t value = 0;
    // The bytes join into one 32-bit number, the first on top. The cast stops a negative char from
    // setting the higher bits through sign extension.
    for (char c : raw)
        value = (value << 8) | uint8_t(c);
    char code[8];
    // Leading zeros are kept: 5000042 leaves 42 and is written as 000042.
    std::snprintf(code, sizeof code, "%06u", value % 1000000);
    return code;
}

std::string base64Url(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the zero EVP_EncodeBlock
    // writes at the end. Four bytes need 4 * 2 + 1 = 9; the resize drops the zero, and stripping
    // two padding signs leaves 6.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    text.resize(std::size_t(length));
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

// Accepts the URL alphabet alone: the standard signs + and / and any padding in the input are
// refused.
std::optional<std::string> fromBase64Url(const std::string& text) {
    std::string standard = text;
    for (char& c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    while (standard.size() % 4)
        standard += '=';
    std::string bytes(standard.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(standard.data()), int(standard.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, which must be cut off. "QQ" is padded to
    // "QQ==", decodes to 3 bytes, and 3 - 2 leaves the single byte "A".
    std::size_t padding = 0;
    while (padding < standard.size() && standard[standard.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(std::size_t(length) - padding);
    return bytes;
}

std::string signJwt(const json& claims, const std::string& key) {
    const std::string header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const std::string payload = base64Url(claims.dump());
    return header + "." + payload + "." + base64Url(hmacRaw(key, header + "." + payload));
}

std::optional<json> verifyJwt(const std::string& token, const std::string& key, int64_t nowSeconds) {
    const auto parts = split(token, '.');
    if (parts.size() != 3)
        return std::nullopt;
    // The signature is checked over the parts exactly as received. The header is covered by it but
    // never read, so its content cannot select another algorithm.
    if (!constantTimeEquals(base64Url(hmacRaw(key, parts[0] + "." + parts[1])), parts[2]))
        return std::nullopt;
    const auto payload = fromBase64Url(parts[1]);
    if (!payload)
        return std::nullopt;
    // Parsing without exceptions turns bad JSON into a discarded value, which fails the object
    // test below.
    json claims = json::parse(*payload, nullptr, false);
    // A token whose "exp" equals the current second is already expired: at 1000, 1000 is refused
    // and 1001 accepted.
    if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number_integer() ||
        claims["exp"].get<int64_t>() <= nowSeconds)
        return std::nullopt;
    return claims;
}

} // namespace devserver
