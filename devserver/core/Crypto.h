// The devserver's cryptography, all from OpenSSL: hashes, HMAC, password hashing, random identifiers
// and the HS256 tokens it issues.
#pragma once

#include "Json.h"

#include <optional>
#include <string>

namespace devserver {

// The raw 32-byte digest, and the same in lowercase hexadecimal.
std::string sha256(const std::string& data);
std::string sha256Hex(const std::string& data);
std::string hmacSha256Hex(const std::string& key, const std::string& data);
bool constantTimeEquals(const std::string& a, const std::string& b);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"; the password itself is never kept.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& password, const std::string& stored);

std::string randomHex(std::size_t bytes);
// A random RFC 4122 version-4 UUID in lower case.
std::string randomUuid();
// Six decimal digits, for e-mailed codes.
std::string randomCode();

// Base64url without padding.
std::string base64Url(const std::string& bytes);
std::optional<std::string> fromBase64Url(const std::string& text);

// An HS256 JSON Web Token over the claims; verify answers the claims when the signature holds and "exp"
// lies in the future.
std::string signJwt(const json& claims, const std::string& key);
std::optional<json> verifyJwt(const std::string& token, const std::string& key, int64_t nowSeconds);

} // namespace devserver
