/*
 * Supplies the key derivation an AppState starts with, and the lock check that turns a locked
 * state into an error.
 */
#include "commands/app_state.h"

#include "crypto/key_handling.h"

namespace kinfolio {

KeyDerivation AppState::default_key_derivation() {
    return [](std::string_view password, std::span<const uint8_t> salt) {
        return crypto::derive_key(password, salt);
    };
}

Result<void> require_unlocked(const AppState& state) {
    if (!state.lock_state.is_unlocked()) {
        return fail(AppError::locked());
    }
    return {};
}

}  // namespace kinfolio
