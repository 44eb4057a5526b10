/*
 * Supplies the stock key derivation and local date that AppState's replaceable members start with,
 * and a check that reads the lock state without changing it.
 */
#include "commands/app_state.h"

#include <ctime>

#include "crypto/key_handling.h"

namespace kinfolio {

KeyDerivation AppState::default_key_derivation() {
    return [](std::string_view password, std::span<const uint8_t> salt) {
        return crypto::derive_key(password, salt);
    };
}

calendar::Date AppState::local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Result<void> require_unlocked(const AppState& state) {
    if (!state.lock_state.is_unlocked()) {
        return fail(AppError::locked());
    }
    return {};
}

}  // namespace kinfolio
