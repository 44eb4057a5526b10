#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "crypto/secret_bytes.h"

namespace kinfolio::crypto::aes_gcm {

// AES-256-GCM with a 96-bit nonce and a 128-bit tag (OpenSSL's EVP
// interface underneath; the tag check is constant-time). The associated
// data, empty unless given, is authenticated with the ciphertext but not
// encrypted: opening fails unless the same bytes are given again.

inline constexpr std::size_t kKeyLength = 32;
inline constexpr std::size_t kNonceLength = 12;
inline constexpr std::size_t kTagLength = 16;

// Why a seal or open failed: keying the cipher (a key that is not 32 bytes,
// or OpenSSL could not set up the context) or the operation itself.
struct CipherError {
    enum class Stage { Keying, Operation };
    Stage stage;
    std::string message;  // English, from OpenSSL where it gives one
};

// Returns ciphertext || tag (plaintext size + 16 bytes).
std::expected<std::vector<uint8_t>, CipherError> seal(std::span<const uint8_t> key,
                                                      std::span<const uint8_t> nonce,
                                                      std::span<const uint8_t> plaintext,
                                                      std::span<const uint8_t> associated_data = {});

// seal inside `buffer`: its first (size - 16) bytes, the plaintext, become
// the ciphertext and its last 16 the tag (the same bytes seal answers).
std::expected<void, CipherError> seal_in_place(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                               std::span<uint8_t> buffer,
                                               std::span<const uint8_t> associated_data = {});

// The inverse of seal. Checks, in this order: the key (Keying), then that
// `sealed` holds at least the tag, then the tag (both Operation).
std::expected<SecretBytes, CipherError> open(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                             std::span<const uint8_t> sealed,
                                             std::span<const uint8_t> associated_data = {});

// open inside `sealed` itself: on success its first (size - 16) bytes are
// the plaintext, whose length is answered; on any failure the whole of
// `sealed` is wiped (the caller's ciphertext is gone either way).
std::expected<std::size_t, CipherError> open_in_place(std::span<const uint8_t> key,
                                                      std::span<const uint8_t> nonce,
                                                      std::span<uint8_t> sealed,
                                                      std::span<const uint8_t> associated_data = {});

}  // namespace kinfolio::crypto::aes_gcm
