#include "commands/lock_state.h"

namespace kinfolio {

bool LockState::is_unlocked() const {
    std::lock_guard guard(mutex_);
    return data_key_.has_value();
}

void LockState::unlock_with(crypto::SecretBytes data_key) {
    std::lock_guard guard(mutex_);
    // Assigning into the held SecretBytes wipes the old key first.
    data_key_ = std::move(data_key);
}

void LockState::lock() {
    std::lock_guard guard(mutex_);
    data_key_.reset();  // the SecretBytes destructor wipes the key
}

}  // namespace kinfolio
