/*
 * Derives a 32-byte key from a password and salt with Argon2id; the overload without a cost
 * supplies the fixed parameter set and leaves the hashing to the other.
 */
#include "crypto/argon2_parameters.h"
#include "crypto/key_handling.h"

namespace kinfolio::crypto {

Result<SecretBytes> derive_key(std::string_view password, std::span<const uint8_t> salt) {
    namespace params = argon2_parameters;
    return derive_key(password, salt, {params::kMemoryKiB, params::kPasses, params::kLanes});
}

Result<SecretBytes> derive_key(std::string_view password, std::span<const uint8_t> salt,
                               const Argon2Cost& cost) {
    SecretBytes key(argon2_parameters::kOutputLength);
    // The hasher takes passes before memory, the reverse of the field order in Argon2Cost.
    const int rc = argon2id_hash_raw(cost.passes, cost.memory_kib, cost.lanes, password.data(),
                                     password.size(), salt.data(), salt.size(), key.data(), key.size());
    if (rc != ARGON2_OK) {
        return fail(AppError::crypto(std::string("密钥派生失败: ") + argon2_error_message(rc)));
    }
    return key;
}

}  // namespace kinfolio::crypto
