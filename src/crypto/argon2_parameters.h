#pragma once

#include <cstdint>

#include <argon2.h>

namespace kinfolio::crypto::argon2_parameters {

// The one parameter set of the verifier and the key derivation.
inline constexpr argon2_type kType = Argon2_id;
inline constexpr uint32_t kVersion = ARGON2_VERSION_13;
inline constexpr uint32_t kMemoryKiB = 19456;
inline constexpr uint32_t kPasses = 2;
inline constexpr uint32_t kLanes = 1;
inline constexpr uint32_t kOutputLength = 32;
inline constexpr uint32_t kVerifierSaltLength = 16;

}  // namespace kinfolio::crypto::argon2_parameters
