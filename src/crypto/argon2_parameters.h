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

// The most a stored verifier may ask for: four times the fixed set in each
// cost (76 MiB, 8 passes, 4 lanes). Anything above is refused as a
// malformed verifier, so a tampered row cannot make unlock run for hours
// or exhaust memory (t=4294967295 or m=4194304 would).
inline constexpr uint32_t kCostCeilingFactor = 4;
inline constexpr uint64_t kMaxMemoryKiB = uint64_t{kMemoryKiB} * kCostCeilingFactor;
inline constexpr uint64_t kMaxPasses = uint64_t{kPasses} * kCostCeilingFactor;
inline constexpr uint64_t kMaxLanes = uint64_t{kLanes} * kCostCeilingFactor;

}  // namespace kinfolio::crypto::argon2_parameters
