/*
 * Hashes the bytes in one OpenSSL call and spells the digest in hexadecimal, throwing if OpenSSL
 * fails so that a test does not compare against a bad value.
 */
#include "support/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace brisvale::test {

std::string sha256_of(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("EVP_Digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: a byte of 0xAF gives "af", and 0x05 keeps its zero as "05".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace brisvale::test
