/*
 * Hashes the bytes in one OpenSSL EVP call and spells the digest in hex; a failed hash throws
 * std::runtime_error rather than returning a Result.
 */
#include "crypto/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace kinfolio::crypto {

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 计算失败");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(std::size_t{length} * 2);
    for (unsigned int index = 0; index < length; ++index) {
        // High nibble first, and zeros are kept: byte 0x0A becomes "0a".
        hex += kDigits[digest[index] >> 4];
        hex += kDigits[digest[index] & 0x0F];
    }
    return hex;
}

}  // namespace kinfolio::crypto
