// X25519 key pairs from OpenSSL.
#include "Keys.h"

#include "core/Crypto.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace devserver {

KeyPair newX25519KeyPair() {
    // The unique_ptr frees the key on return and on either throw below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"),
                                                            &EVP_PKEY_free);
    if (!key)
        throw std::runtime_error("cannot generate an X25519 key");
    std::string privateKey(32, '\0');
    std::string publicKey(32, '\0');
    std::size_t privateLength = privateKey.size();
    std::size_t publicLength = publicKey.size();
    // The lengths go in as buffer sizes and come back as the bytes written. An X25519 key is 32
    // raw bytes on both sides, so another length is treated as a failed read.
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(privateKey.data()),
                                     &privateLength) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()),
                                    &publicLength) != 1 ||
        privateLength != 32 || publicLength != 32)
        throw std::runtime_error("cannot read an X25519 key");
    // Unpadded base64url turns each 32-byte key into 43 characters.
    return {base64Url(privateKey), base64Url(publicKey)};
}

std::string newSecretKey() {
    std::string key(32, '\0');
    // RAND_bytes returns 1 only on success; without the check the zero-filled string could go out
    // as a key.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("cannot draw random bytes");
    return base64Url(key);
}

} // namespace devserver
