// The master-password commands. Each runs its store work and its lock-state
// change one after the other: the Database mutex and the LockState mutex are
// never held together.

#include "commands/master_password_commands.h"

#include "crypto/base64.h"
#include "crypto/key_handling.h"

namespace kinfolio::commands {
namespace {

// Checks `password` against the stored row and unwraps the data key with it.
Result<crypto::SecretBytes> open_data_key(AppState& state, std::string_view password) {
    KF_TRY_ASSIGN(const std::optional<MasterKeyRow> row, state.database->get_master_key());
    if (!row) {
        return fail(AppError::no_master_password());
    }

    // An unreadable verifier counts as a mismatch: the person sees
    // "密码错误" either way, and nothing about the stored row is revealed.
    const auto matches = crypto::verify_password(password, row->verifier);
    if (!matches || !*matches) {
        return fail(AppError::wrong_password());
    }

    KF_TRY_ASSIGN(const std::vector<uint8_t> salt, crypto::base64::decode_padded(row->salt));
    KF_TRY_ASSIGN(const crypto::SecretBytes key_encryption_key, crypto::derive_key(password, salt));
    return crypto::decrypt_data_key(row->encrypted_key, key_encryption_key.span());
}

// The row that wraps `data_key` under `password`, with a fresh salt and verifier.
Result<MasterKeyRow> wrap_for(std::string_view password, const crypto::SecretBytes& data_key) {
    const std::vector<uint8_t> salt = crypto::random_bytes(crypto::kSaltLength);
    KF_TRY_ASSIGN(const crypto::SecretBytes key_encryption_key, crypto::derive_key(password, salt));
    KF_TRY_ASSIGN(std::string verifier, crypto::create_password_hash(password));
    KF_TRY_ASSIGN(std::string wrapped_key,
                  crypto::encrypt_data_key(data_key.span(), key_encryption_key.span()));
    return MasterKeyRow{crypto::base64::encode_padded(salt), std::move(verifier), std::move(wrapped_key)};
}

}  // namespace

Result<bool> check_has_master_password(AppState& state) {
    return state.database->has_master_password();
}

// Nothing is stored before the whole row is ready, and the state unlocks
// only after the row is saved. A failed read of whether a row exists is an
// error, never "no row": that answer would let setup overwrite the key.
Result<void> setup_master_password(AppState& state, std::string_view password) {
    KF_TRY_ASSIGN(const bool has_password, check_has_master_password(state));
    if (has_password && !state.lock_state.is_unlocked()) {
        return fail(AppError::locked());
    }

    crypto::SecretBytes data_key = crypto::random_secret(crypto::kKeyLength);
    KF_TRY_ASSIGN(const MasterKeyRow row, wrap_for(password, data_key));
    if (has_password) {
        // Unlocked: the person holding the data replaces the password.
        KF_TRY(state.database->save_master_key(row));
    } else {
        // First setup: the check above and this write are ~60 ms of Argon2
        // apart, so the write itself only succeeds where no row exists; a
        // second process (or window) that set one meanwhile wins.
        KF_TRY_ASSIGN(const bool created, state.database->create_master_key(row));
        if (!created) {
            return fail(AppError::already_set());
        }
    }
    state.lock_state.unlock_with(std::move(data_key));
    return {};
}

// A failure at any step leaves the lock state as it was.
Result<void> unlock(AppState& state, std::string_view password) {
    KF_TRY_ASSIGN(crypto::SecretBytes data_key, open_data_key(state, password));
    state.lock_state.unlock_with(std::move(data_key));
    return {};
}

// The data key stays the same, so nothing else changes; the new row (salt,
// verifier and wrapped key) replaces the old one in one statement, so a
// process killed at any moment leaves exactly one of the two passwords
// working.
Result<void> change_master_password(AppState& state, std::string_view old_password,
                                    std::string_view new_password) {
    KF_TRY_ASSIGN(crypto::SecretBytes data_key, open_data_key(state, old_password));
    KF_TRY_ASSIGN(const MasterKeyRow row, wrap_for(new_password, data_key));
    KF_TRY(state.database->save_master_key(row));
    state.lock_state.unlock_with(std::move(data_key));
    return {};
}

void lock(AppState& state) {
    state.lock_state.lock();
}

Result<void> check_master_password(AppState& state, std::string_view password) {
    KF_TRY(open_data_key(state, password));
    return {};
}

}  // namespace kinfolio::commands
