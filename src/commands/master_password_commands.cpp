// The master-password commands. Each runs its store work and its lock-state
// change one after the other: the Database mutex and the LockState mutex are
// never held together. Each reads the lock generation first and commits only
// if no lock has been taken since: a lock that lands while a key is being
// derived wins, and the command answers "应用已锁定".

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

    // A verifier that cannot be read is a damaged row, not a wrong password:
    // no password could ever match it, and "密码错误" would send the person
    // guessing.
    const auto matches = crypto::verify_password(password, row->verifier);
    if (!matches) {
        return fail(AppError::storage("主密码记录无法读取: " + matches.error().payload()));
    }
    if (!*matches) {
        return fail(AppError::wrong_password());
    }

    KF_TRY_ASSIGN(const std::vector<uint8_t> salt, crypto::base64::decode_padded(row->salt));
    KF_TRY_ASSIGN(const crypto::SecretBytes key_encryption_key, state.derive_key(password, salt));
    return crypto::decrypt_data_key(row->encrypted_key, key_encryption_key.span());
}

// The row that wraps `data_key` under `password`, with a fresh salt and verifier.
Result<MasterKeyRow> wrap_for(const AppState& state, std::string_view password,
                              const crypto::SecretBytes& data_key) {
    const std::vector<uint8_t> salt = crypto::random_bytes(crypto::kSaltLength);
    KF_TRY_ASSIGN(const crypto::SecretBytes key_encryption_key, state.derive_key(password, salt));
    KF_TRY_ASSIGN(std::string verifier, crypto::create_password_hash(password));
    KF_TRY_ASSIGN(std::string wrapped_key,
                  crypto::encrypt_data_key(data_key.span(), key_encryption_key.span()));
    return MasterKeyRow{crypto::base64::encode_padded(salt), std::move(verifier), std::move(wrapped_key)};
}

// Fails with AppError::Locked when a lock has been taken since `seen`.
Result<void> no_lock_since(const AppState& state, LockState::Generation seen) {
    if (state.lock_state.generation() != seen) {
        return fail(AppError::locked());
    }
    return {};
}

}  // namespace

Result<bool> check_has_master_password(AppState& state) {
    return state.database->has_master_password();
}

// Nothing is stored before the whole row is ready, and the state unlocks
// only after the row is saved. A failed read of whether a row exists is an
// error, never "no row": that answer would let setup overwrite the key. A
// lock taken before the row is written leaves nothing written; one that
// lands during the write itself leaves the row saved and the state locked.
Result<void> setup_master_password(AppState& state, std::string_view password) {
    const LockState::Generation seen = state.lock_state.generation();
    KF_TRY_ASSIGN(const bool has_password, check_has_master_password(state));
    if (has_password && !state.lock_state.is_unlocked()) {
        return fail(AppError::locked());
    }

    crypto::SecretBytes data_key = crypto::random_secret(crypto::kKeyLength);
    KF_TRY_ASSIGN(const MasterKeyRow row, wrap_for(state, password, data_key));
    KF_TRY(no_lock_since(state, seen));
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
    if (!state.lock_state.unlock_with(std::move(data_key), seen)) {
        return fail(AppError::locked());
    }
    return {};
}

// A failure at any step leaves the lock state as it was.
Result<void> unlock(AppState& state, std::string_view password) {
    const LockState::Generation seen = state.lock_state.generation();
    KF_TRY_ASSIGN(crypto::SecretBytes data_key, open_data_key(state, password));
    if (!state.lock_state.unlock_with(std::move(data_key), seen)) {
        return fail(AppError::locked());
    }
    return {};
}

// The data key stays the same, so nothing else changes; the new row (salt,
// verifier and wrapped key) replaces the old one in one statement, so a
// process killed at any moment leaves exactly one of the two passwords
// working. The key held stays the one held: the change never unlocks. A
// lock taken before the row is written leaves the old password in place.
Result<void> change_master_password(AppState& state, std::string_view old_password,
                                    std::string_view new_password) {
    const LockState::Generation seen = state.lock_state.generation();
    KF_TRY(require_unlocked(state));
    KF_TRY_ASSIGN(const crypto::SecretBytes data_key, open_data_key(state, old_password));
    KF_TRY_ASSIGN(const MasterKeyRow row, wrap_for(state, new_password, data_key));
    KF_TRY(no_lock_since(state, seen));
    return state.database->save_master_key(row);
}

void lock(AppState& state) {
    state.lock_state.lock();
}

Result<void> check_master_password(AppState& state, std::string_view password) {
    KF_TRY(open_data_key(state, password));
    return {};
}

}  // namespace kinfolio::commands
