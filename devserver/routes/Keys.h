// Key material for connection grants, in the form the client's engines take it: base64url without
// padding of the raw 32-byte keys.
#pragma once

#include <string>

namespace devserver {

struct KeyPair {
    std::string privateKey;
    std::string publicKey;
};

// A fresh X25519 key pair; throws std::runtime_error when OpenSSL cannot make one.
KeyPair newX25519KeyPair();
// 32 random bytes, for shared secrets.
std::string newSecretKey();

} // namespace devserver
