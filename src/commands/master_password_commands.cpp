// The master-password commands. Each runs its store work and its lock-state
// change one after the other: the Database mutex and the LockState mutex are
// never held together.

#include "commands/master_password_commands.h"

#include "crypto/base64.h"
#include "crypto/key_handling.h"

namespace kinfolio::commands {
namespace {

std::unexpected<std::string> failure(const AppError& error) { return std::unexpected(error.display()); }

}  // namespace

bool check_has_master_password(AppState& state) { return state.database->has_master_password(); }

// Nothing is stored before the whole row is ready, and the state unlocks
// only after the row is saved.
std::expected<void, std::string> setup_master_password(AppState& state, const std::string& password) {
    if (state.database->has_master_password() && !state.lock_state.is_unlocked()) {
        return failure(AppError::locked());
    }

    const crypto::SecretBytes salt = crypto::random_bytes(crypto::kSaltLength);
    const auto key_encryption_key = crypto::derive_key(password, salt.span());
    if (!key_encryption_key) {
        return failure(key_encryption_key.error());
    }
    const auto verifier = crypto::create_password_hash(password);
    if (!verifier) {
        return failure(verifier.error());
    }
    crypto::SecretBytes data_key = crypto::random_bytes(crypto::kKeyLength);
    const auto wrapped_key = crypto::encrypt_data_key(data_key.span(), key_encryption_key->span());
    if (!wrapped_key) {
        return failure(wrapped_key.error());
    }

    const MasterKeyRow row{crypto::base64::encode_padded(salt.span()), *verifier, *wrapped_key};
    if (auto saved = state.database->save_master_key(row); !saved) {
        return failure(saved.error());
    }
    state.lock_state.unlock_with(std::move(data_key));
    return {};
}

// A failure at any step leaves the lock state as it was.
std::expected<void, std::string> unlock(AppState& state, const std::string& password) {
    const auto row = state.database->get_master_key();
    if (!row) {
        return std::unexpected(std::string("未设置主密码"));
    }

    const auto matches = crypto::verify_password(password, row->verifier);
    if (!matches || !*matches) {
        return std::unexpected(std::string("密码错误"));
    }

    const auto salt = crypto::base64::decode_padded(row->salt);
    if (!salt) {
        return std::unexpected(salt.error());
    }
    const auto key_encryption_key = crypto::derive_key(password, *salt);
    if (!key_encryption_key) {
        return failure(key_encryption_key.error());
    }
    auto data_key = crypto::decrypt_data_key(row->encrypted_key, key_encryption_key->span());
    if (!data_key) {
        return failure(data_key.error());
    }
    state.lock_state.unlock_with(std::move(*data_key));
    return {};
}

void lock(AppState& state) { state.lock_state.lock(); }

}  // namespace kinfolio::commands
