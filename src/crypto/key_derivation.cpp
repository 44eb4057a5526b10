#include "crypto/argon2_parameters.h"
#include "crypto/key_handling.h"

namespace kinfolio::crypto {

Result<SecretBytes> derive_key(std::string_view password, std::span<const uint8_t> salt) {
    namespace params = argon2_parameters;
    SecretBytes key(params::kOutputLength);
    const int rc = argon2id_hash_raw(params::kPasses, params::kMemoryKiB, params::kLanes, password.data(),
                                     password.size(), salt.data(), salt.size(), key.data(), key.size());
    if (rc != ARGON2_OK) {
        return fail(AppError::crypto(std::string("密钥派生失败: ") + argon2_error_message(rc)));
    }
    return key;
}

}  // namespace kinfolio::crypto
