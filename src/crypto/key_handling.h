#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secret_bytes.h"
#include "errors/app_error.h"

namespace kinfolio::crypto {

// The master-password scheme. One Argon2id parameter set (v=19, m=19456 KiB,
// t=2, p=1, 32-byte output) serves the verifier and the key derivation; a
// random 32-byte data key is wrapped with AES-256-GCM under the derived key.
// Every failure is AppError::Crypto with the detail texts below.

inline constexpr std::size_t kSaltLength = 16;
inline constexpr std::size_t kKeyLength = 32;

// A PHC string of 97 characters: $argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>.
// Failure detail: "密码哈希失败: " + the hasher's message.
Result<std::string> create_password_hash(std::string_view password);

// Recomputes with the parameters written in `verifier`. True on a match;
// false on a mismatch or any failure while recomputing. Crypto with
// "哈希解析失败: ..." when the verifier is not a PHC string.
Result<bool> verify_password(std::string_view password, std::string_view verifier);

// The key-encryption key: Argon2id over the password's UTF-8 bytes with the
// raw salt. Failure detail: "密钥派生失败: " + the hasher's message (salts
// shorter than 8 bytes are refused).
Result<SecretBytes> derive_key(std::string_view password, std::span<const uint8_t> salt);

// The cost of one Argon2id run (version 19, 32-byte output).
struct Argon2Cost {
    uint32_t memory_kib;
    uint32_t passes;
    uint32_t lanes;
};

// derive_key with another cost than the master password's (the encrypted
// backup states its own). The caller bounds the cost; the hasher refuses
// what it cannot run (fewer than 8 KiB per lane, no pass, no lane).
Result<SecretBytes> derive_key(std::string_view password, std::span<const uint8_t> salt,
                               const Argon2Cost& cost);

// Padded Base64 of nonce(12) || AES-256-GCM(base64(data_key)) || tag(16): 96 characters.
Result<std::string> encrypt_data_key(std::span<const uint8_t> data_key,
                                     std::span<const uint8_t> key_encryption_key);

// The inverse of encrypt_data_key, with its checks in a fixed order (see the
// implementation). Returns exactly 32 bytes.
Result<SecretBytes> decrypt_data_key(std::string_view wrapped_key,
                                     std::span<const uint8_t> key_encryption_key);

// `count` bytes from the operating system's random source: plain bytes for
// what is stored next to the data (salts, nonces), SecretBytes for keys.
std::vector<uint8_t> random_bytes(std::size_t count);
SecretBytes random_secret(std::size_t count);

}  // namespace kinfolio::crypto
